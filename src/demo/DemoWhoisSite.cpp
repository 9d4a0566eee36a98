/*
 * Serves the demo's whois documents from a small HTTP/1.1 responder on loopback. The constructor
 * renders one XML document for each entry of kBios into Pages, keyed by request path, then listens
 * on a port the system picks, which Host reports. Accept buffers each connection's bytes until the
 * blank line that ends the request head, answers through Answer and closes the connection. Answer
 * is only a lookup in Pages, so it can be called without any socket.
 */
#include "demo/DemoWhoisSite.h"

#include <memory>

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

namespace tessra {

namespace {

// A request head larger than this is not one of ours; the connection is closed.
constexpr qsizetype kMaxRequestBytes = 8192;

// Each text is a NUL-terminated ASCII string. An empty text leaves its element out of the
// document, and OrgId 0 leaves out the whole organization block.
struct TDemoBio {
  const char* Name;
  const char* FirstName;
  const char* LastName;
  int Level;
  const char* Breed;
  const char* Gender;
  const char* Faction;
  const char* Profession;
  const char* Title;
  int OrgId;
  const char* OrgName;
  const char* Rank;
};

// The demo's accounts and cast. The documents are ours; every text is plain
// ASCII, so no escaping is needed when they are put together below.
constexpr TDemoBio kBios[] = {
    {"Alira", "Alira", "Westwind", 120, "Nanomage", "Female", "Neutral", "Doctor", "Healer", 0, "",
     ""},
    {"Brannic", "", "", 45, "Atrox", "Neuter", "Clan", "Enforcer", "", 0, "", ""},
    {"Corwen", "Corwen", "Hale", 88, "Solitus", "Male", "Omni", "Engineer", "Tinkerer", 301,
     "Gearwrights", "Member"},
    {"Dessa", "", "", 12, "Opifex", "Female", "Neutral", "Agent", "", 0, "", ""},
    {"Mirelle", "Mirelle", "Ashgrove", 160, "Nanomage", "Female", "Clan", "Meta-Physicist",
     "Lorekeeper", 4711, "Night Watch", "Advisor"},
    {"Thorvald", "Thorvald", "Stonehand", 190, "Atrox", "Male", "Clan", "Enforcer", "Vanguard",
     4711, "Night Watch", "President"},
    {"Quillon", "", "", 73, "Opifex", "Male", "Omni", "Trader", "Merchant", 512, "Silver Scales",
     ""},
    {"Sabeth", "Sabeth", "Morrow", 134, "Solitus", "Female", "Neutral", "Soldier", "", 0, "", ""},
};

// No escaping is done: Element("level", "120") gives <level>120</level>.
QByteArray Element(const char* name, const QByteArray& text) {
  return QByteArray("<") + name + ">" + text + "</" + name + ">";
}

// Elements come in a fixed order: name, basic_stats, then organization_membership if there is one.
// Brannic, for example, has no first or last name, no title and OrgId 0, so he gets an empty
// <name></name> and only the five basic stats.
QByteArray Document(const TDemoBio& bio) {
  // No nick: the character's name is the nick, and the client shows it anyway.
  QByteArray name;
  if (*bio.FirstName != '\0') {
    name += Element("firstname", bio.FirstName);
  }
  if (*bio.LastName != '\0') {
    name += Element("lastname", bio.LastName);
  }
  // The five stats always appear, in this order. Level is written in decimal.
  QByteArray stats = Element("level", QByteArray::number(bio.Level)) + Element("breed", bio.Breed) +
                     Element("gender", bio.Gender) + Element("faction", bio.Faction) +
                     Element("profession", bio.Profession);
  if (*bio.Title != '\0') {
    stats += Element("profession_title", bio.Title);
  }
  QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<character>" +
                    Element("name", name) + Element("basic_stats", stats);
  // Corwen (301, rank "Member") gets id, name and rank. Quillon (512, empty rank) gets only id and
  // name.
  if (bio.OrgId != 0) {
    QByteArray org = Element("organization_id", QByteArray::number(bio.OrgId)) +
                     Element("organization_name", bio.OrgName);
    if (*bio.Rank != '\0') {
      org += Element("rank", bio.Rank);
    }
    body += Element("organization_membership", org);
  }
  return body + "</character>\n";
}

} // namespace

TDemoWhoisSite::TDemoWhoisSite() {
  // Alira's path, for example, is /character/bio/d/1/name/Alira/bio.xml. The map compares bytes
  // exactly, so the name's letter case must match.
  for (const TDemoBio& bio : kBios) {
    // The demo's one dimension is the first, which the client asks for as 1.
    Pages[QByteArray("/character/bio/d/1/name/") + bio.Name + "/bio.xml"] = Document(bio);
  }
  // The handler is connected before listening starts, so the first connection already finds it.
  QObject::connect(&Server, &QTcpServer::newConnection, [this] { Accept(); });
  // Port 0 lets the system choose a free port. A failure is not reported here; IsListening shows
  // it instead.
  Server.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

QString TDemoWhoisSite::Host() const {
  return QStringLiteral("127.0.0.1:%1").arg(Server.serverPort());
}

// The whole path must match exactly. A query string or different letters fall through to 404.
TDemoWhoisSite::TAnswer TDemoWhoisSite::Answer(const QByteArray& path) const {
  const auto found = Pages.find(path);
  if (found == Pages.end()) {
    return {404, QByteArrayLiteral("<html><body>Not Found</body></html>\n")};
  }
  return {200, found->second};
}

void TDemoWhoisSite::Accept() {
  // One newConnection signal may stand for several connections, so the loop takes every pending
  // one.
  while (QTcpSocket* socket = Server.nextPendingConnection()) {
    // The socket is a child of the server, so any still open go with it.
    auto request = std::make_shared<QByteArray>();
    // The guard becomes null once the socket is deleted, and the handler then does nothing.
    QPointer<QTcpSocket> guard(socket);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, guard, request] {
      if (!guard) {
        return;
      }
      *request += guard->readAll();
      // Only the request head matters; any body after the blank line is ignored.
      const qsizetype end = request->indexOf("\r\n\r\n");
      if (end < 0) {
        // A head with no end within kMaxRequestBytes makes the connection drop without an answer.
        if (request->size() > kMaxRequestBytes) {
          guard->abort();
        }
        return;
      }
      // "GET /x HTTP/1.1" splits into "GET", "/x" and "HTTP/1.1". value() gives empty bytes for a
      // missing word, so a bare "GET" line is looked up as an empty path and gets 404.
      const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
      const TAnswer answer =
          words.value(0) == "GET" ? Answer(words.value(1)) : TAnswer{405, QByteArrayLiteral("")};
      // The buffer is cleared before the answer, so bytes that arrive later start a new head.
      request->clear();
      // Only status 200 is called "OK"; every other status says "Error". Content-Length is the
      // body's byte count.
      guard->write("HTTP/1.1 " + QByteArray::number(answer.Status) +
                   (answer.Status == 200 ? " OK" : " Error") +
                   "\r\nContent-Type: text/xml\r\nContent-Length: " +
                   QByteArray::number(answer.Body.size()) + "\r\nConnection: close\r\n\r\n" +
                   answer.Body);
      // The socket closes once the queued answer has been written.
      guard->disconnectFromHost();
    });
    // The socket is deleted from the event loop after it disconnects.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

} // namespace tessra
