/*
 * Runs the chat engine as a command-line client. The constructor sets up the connection and hooks
 * each engine event it handles to Emit, which writes one compact JSON object per line to Out;
 * errors go to Err as plain text lines. After Start connects, the connect event picks a character
 * and logs in. Only after login is the input notifier enabled; ReadInput then splits the read
 * bytes into lines, Execute parses them, and RunCommand passes them to the engine. Quit waits for
 * queued packets and then disconnects. The disconnect event calls Finish, which fixes the exit
 * code once and reports it through OnFinished.
 */
#include "cli/ChatCli.h"

#include <cerrno>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include "common/ChatException.h"
#include "engine/BytesText.h"
#include "engine/VeyraBlob.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tessra {

namespace {

TBytes Bytes(const std::string& s) {
  return s;
}

// A null blob becomes JSON null. Each known kind adds its own fields beside Class, and an unknown
// kind gives its raw bytes as lowercase hex: bytes 01 AB become "01ab". A blob matching none of
// the casts gets only its Class.
QJsonValue BlobJson(const TBlob* blob) {
  if (blob == nullptr) {
    return QJsonValue::Null;
  }
  QJsonObject o;
  o[QStringLiteral("Class")] = QString::fromStdString(blob->ClassName());
  if (const auto* item = dynamic_cast<const TItemBlob*>(blob)) {
    o[QStringLiteral("LowID")] = item->LowID;
    o[QStringLiteral("HiID")] = item->HiID;
    o[QStringLiteral("QL")] = item->QL;
  } else if (const auto* text = dynamic_cast<const TTextBlob*>(blob)) {
    o[QStringLiteral("Text")] = Utf8Text(text->Text);
    o[QStringLiteral("Value")] = text->Value;
  } else if (const auto* voice = dynamic_cast<const TVoiceBlob*>(blob)) {
    o[QStringLiteral("Breed")] = Utf8Text(voice->Breed);
    o[QStringLiteral("Gender")] = Utf8Text(voice->Gender);
    o[QStringLiteral("Qualifier")] = Utf8Text(voice->Qualifier);
    o[QStringLiteral("Sound")] = Utf8Text(voice->Sound);
  } else if (const auto* strings = dynamic_cast<const TStringsBlob*>(blob)) {
    QJsonArray list;
    for (const auto& s : strings->Strings) {
      list.append(Utf8Text(s));
    }
    o[QStringLiteral("Strings")] = list;
  } else if (const auto* unknown = dynamic_cast<const TUnknownBlob*>(blob)) {
    o[QStringLiteral("Data")] = QString::fromLatin1(RawByteArray(unknown->Data).toHex());
  }
  return o;
}

QJsonObject FriendJson(const TFriendInfo& f) {
  return QJsonObject{{QStringLiteral("Name"), Utf8Text(f.Name)},
                     {QStringLiteral("Online"), f.Online},
                     {QStringLiteral("Accepted"), f.Accepted}};
}

} // namespace

// All engine callbacks are set here, so they are in place before Start connects.
TChatCli::TChatCli(TCliOptions options, std::FILE* out, std::FILE* err)
    : Options(std::move(options)), Out(out), Err(err) {
  ConfigureConnection();
  WireLogin();
  WireMessages();
  WireLists();
  WirePrivateGroups();
}

void TChatCli::ConfigureConnection() {
  Dimension.Name = QStringLiteral("Command line");
  Dimension.Host = Options.Host;
  Dimension.Port = Options.Port;
  // The engine points at this object's own Dimension member.
  Chat.Dimension = &Dimension;
  Chat.UserName = Options.User;
  Chat.Password = Options.Password;
  // An empty key leaves the engine's own server value as it is.
  if (!Options.ServerKeyHex.empty()) {
    Chat.ServerValueHex = Options.ServerKeyHex;
  }
  // SOCKS authentication is on exactly when a SOCKS user name is given.
  Chat.SetProxy(Options.UseSocks, !Options.SocksUser.isEmpty(), Options.SocksHost,
                Options.SocksPort, Options.SocksUser, Options.SocksPass);
}

// The character list arrived: log in with the asked-for character, or the first.
void TChatCli::PickCharacter(TVeyraChat& chat) {
  Emit(QStringLiteral("Connect"), {});
  TBytes character = Options.Character;
  if (character.empty()) {
    if (chat.CharList().Count() == 0) {
      Error(QStringLiteral("the account has no characters"));
      // LoginFailed is set before the disconnect, so that Finish, reached through the disconnect
      // event, makes the exit code 1.
      LoginFailed = true;
      chat.Disconnect();
      return;
    }
    character = chat.CharList().GetChar(0).Name;
  } else {
    bool found = false;
    for (int i = 0; i < chat.CharList().Count(); ++i) {
      // The name is matched ignoring letter case. Once found is true, the short-circuit skips the
      // remaining comparisons.
      found = found || SameTextIgnoringCase(chat.CharList().GetChar(i).Name, character);
    }
    if (!found) {
      Error(QStringLiteral("the account has no character named ") + Utf8Text(character));
      LoginFailed = true;
      chat.Disconnect();
      return;
    }
  }
  chat.Login2(character);
}

void TChatCli::WireLogin() {
  Chat.OnConnect = [this](TVeyraChat& chat) { PickCharacter(chat); };
  Chat.OnLogin = [this](TVeyraChat&) {
    LoggedIn = true;
    Emit(QStringLiteral("Login"), {});
    // Input exists only if ListenTo was called; until this login it was kept disabled.
    if (InputFd >= 0 && Input) {
      Input->setEnabled(true);
    }
  };
  Chat.OnLoginError = [this](TVeyraChat&, const TBytes& message) {
    LoginFailed = true;
    Emit(QStringLiteral("LoginError"), {{QStringLiteral("Message"), Utf8Text(message)}});
  };
  Chat.OnDisconnect = [this](TVeyraChat&) {
    Emit(QStringLiteral("Disconnect"), {});
    // Gives exit code 0 after Quit, 2 when the connection drops after login, and 1 before login.
    // Finish replaces the code with 1 when LoginFailed is set.
    Finish(Quitting ? 0 : (LoggedIn ? 2 : 1));
  };
  Chat.OnError = [this](TVeyraChat&, int& code) {
    Emit(QStringLiteral("Error"), {{QStringLiteral("ErrorCode"), code}});
  };
  Chat.OnException = [this](TVeyraChat&, const std::exception& e) {
    Error(QString::fromUtf8(e.what()));
  };
}

void TChatCli::WireMessages() {
  Chat.OnSystemMessage = [this](TVeyraChat&, const TBytes& message) {
    Emit(QStringLiteral("SystemMessage"), {{QStringLiteral("Message"), Utf8Text(message)}});
  };
  Chat.OnPrivateMessage = [this](TVeyraChat&, const TBytes& who, const TBytes& message,
                                 const TBlob* blob) {
    Emit(QStringLiteral("PrivateMessage"), {{QStringLiteral("CharName"), Utf8Text(who)},
                                            {QStringLiteral("Message"), Utf8Text(message)},
                                            {QStringLiteral("Blob"), BlobJson(blob)}});
  };
  Chat.OnOfflinePrivMessage = [this](TVeyraChat&, const TBytes& who, const TBytes& message,
                                     const TStringsBlob* blob) {
    Emit(QStringLiteral("OfflinePrivMessage"), {{QStringLiteral("CharName"), Utf8Text(who)},
                                                {QStringLiteral("Message"), Utf8Text(message)},
                                                {QStringLiteral("Blob"), BlobJson(blob)}});
  };
  Chat.OnGroupMessage = [this](TVeyraChat& chat, int groupIdx, const TBytes& who,
                               const TBytes& message, const TBlob* blob) {
    // An index outside the group list gives an empty group name instead of a failed lookup.
    const QString group = groupIdx >= 0 && groupIdx < chat.GroupList().Count()
                              ? Utf8Text(chat.GroupList().GetGroup(groupIdx).Name)
                              : QString();
    Emit(QStringLiteral("GroupMessage"), {{QStringLiteral("GroupIdx"), groupIdx},
                                          {QStringLiteral("GroupName"), group},
                                          {QStringLiteral("CharName"), Utf8Text(who)},
                                          {QStringLiteral("Message"), Utf8Text(message)},
                                          {QStringLiteral("Blob"), BlobJson(blob)}});
  };
}

void TChatCli::WireLists() {
  Chat.OnGroupListChange = [this](TVeyraChat& chat) {
    QJsonArray groups;
    for (int i = 0; i < chat.GroupList().Count(); ++i) {
      const TGroupInfo& g = chat.GroupList().GetGroup(i);
      groups.append(QJsonObject{{QStringLiteral("Name"), Utf8Text(g.Name)},
                                {QStringLiteral("Flags"), static_cast<qint64>(g.Flags)},
                                {QStringLiteral("Muted"), g.Muted}});
    }
    Emit(QStringLiteral("GroupListChange"), {{QStringLiteral("Groups"), groups}});
  };
  Chat.OnFriendAdd = [this](TVeyraChat&, const TFriendInfo& f) {
    Emit(QStringLiteral("FriendAdd"), FriendJson(f));
  };
  Chat.OnFriendRemove = [this](TVeyraChat&, const TFriendInfo& f) {
    Emit(QStringLiteral("FriendRemove"), FriendJson(f));
  };
  Chat.OnFriendStatusChange = [this](TVeyraChat&, const TFriendInfo& f) {
    Emit(QStringLiteral("FriendStatusChange"), FriendJson(f));
  };
}

void TChatCli::WirePrivateGroups() {
  Chat.OnPrivateGroupInvite = [this](TVeyraChat&, const TBytes& group) {
    Emit(QStringLiteral("PrivateGroupInvite"), {{QStringLiteral("GroupName"), Utf8Text(group)}});
  };
  Chat.OnPrivateGroupKick = [this](TVeyraChat&, const TBytes& group) {
    Emit(QStringLiteral("PrivateGroupKick"), {{QStringLiteral("GroupName"), Utf8Text(group)}});
  };
  Chat.OnPrivateGroupJoin = [this](TVeyraChat&, const TBytes& group, const TBytes& who) {
    Emit(QStringLiteral("PrivateGroupJoin"), {{QStringLiteral("GroupName"), Utf8Text(group)},
                                              {QStringLiteral("CharName"), Utf8Text(who)}});
  };
  Chat.OnPrivateGroupLeave = [this](TVeyraChat&, const TBytes& group, const TBytes& who) {
    Emit(QStringLiteral("PrivateGroupLeave"), {{QStringLiteral("GroupName"), Utf8Text(group)},
                                               {QStringLiteral("CharName"), Utf8Text(who)}});
  };
  Chat.OnPrivateGroupMessage = [this](TVeyraChat&, const TBytes& group, const TBytes& who,
                                      const TBytes& message, const TBlob* blob) {
    Emit(QStringLiteral("PrivateGroupMessage"), {{QStringLiteral("GroupName"), Utf8Text(group)},
                                                 {QStringLiteral("CharName"), Utf8Text(who)},
                                                 {QStringLiteral("Message"), Utf8Text(message)},
                                                 {QStringLiteral("Blob"), BlobJson(blob)}});
  };
}

TChatCli::~TChatCli() {
  Chat.Abort();
}

void TChatCli::Start() {
  try {
    Chat.Connect();
  } catch (const std::exception& e) {
    Error(QString::fromUtf8(e.what()));
    LoginFailed = true;
    // Finish is deferred to the event loop, so OnFinished runs after Start has returned.
    QTimer::singleShot(0, this, [this] { Finish(1); });
  }
}

void TChatCli::ListenTo(int fd) {
#ifdef Q_OS_UNIX
  InputFd = fd;
  // The notifier starts disabled unless the character is already logged in; OnLogin enables it
  // later.
  Input = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  // Commands are read only once the character is logged in.
  Input->setEnabled(LoggedIn);
  connect(Input.get(), &QSocketNotifier::activated, this, [this] { ReadInput(); });
#else
  (void)fd;
  Error(QStringLiteral("reading commands is supported on Unix-like systems only"));
#endif
}

void TChatCli::ReadInput() {
#ifdef Q_OS_UNIX
  char buffer[4096];
  // Reads at most 4096 bytes. An incomplete line stays in Pending until its newline arrives.
  const ssize_t n = ::read(InputFd, buffer, sizeof buffer);
  // An interrupted or would-block read is ignored, and the notifier fires again later.
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
    return;
  }
  // Handles end of input (0) or any other read error. The unfinished last line still runs, so
  // "ping" without a trailing newline is executed before Quit.
  if (n <= 0) {
    Input->setEnabled(false);
    if (!Pending.empty()) {
      const std::string last = Pending;
      Pending.clear();
      Execute(last);
    }
    Quit();
    return;
  }
  Pending.append(buffer, static_cast<size_t>(n));
  // A command may wait inside the engine (a name look-up); lines that arrive
  // meanwhile run after it, in order.
  if (Running) {
    // Running is set while Execute is inside the engine. A nested call only appends, and the bytes
    // wait in Pending for a later call to split them.
    return;
  }
  size_t newline;
  // Once Finished is set, no further lines run, even if some are complete.
  while (!Finished && (newline = Pending.find('\n')) != std::string::npos) {
    const std::string line = Pending.substr(0, newline);
    Pending.erase(0, newline + 1);
    Execute(line);
  }
#endif
}

void TChatCli::Execute(const std::string& line) {
  // A line of only spaces, tabs or carriage returns is skipped silently.
  if (line.find_first_not_of(" \t\r") == std::string::npos) {
    return;
  }
  const TCliParseResult parsed = ParseCliCommand(line);
  if (!parsed.Command) {
    Error(QString::fromStdString(parsed.Error));
    return;
  }
  // Only std::exception is caught, so Running is reset and the error printed for those.
  Running = true;
  try {
    RunCommand(*parsed.Command);
  } catch (const std::exception& e) {
    Error(QString::fromUtf8(e.what()));
  }
  Running = false;
}

int TChatCli::GroupIndex(const std::string& name) {
  const int index = Chat.GroupList().IndexOf(Bytes(name));
  // The exception is caught in Execute and printed to Err, so the command is dropped and reading
  // goes on.
  if (index < 0) {
    throw TChatException("not in a group named " + name);
  }
  return index;
}

void TChatCli::RunCommand(const TCliCommand& c) {
  // w is empty for a command without words.
  const std::string& w = c.Words.empty() ? std::string() : c.Words[0];
  if (c.Name == "tell") {
    Chat.SendTell(w, c.Text);
  } else if (c.Name == "group") {
    Chat.SendGroup(GroupIndex(w), c.Text);
  } else if (c.Name == "pgmsg") {
    Chat.PrivateGroupMessage(w, c.Text);
  } else if (c.Name == "addbuddy") {
    Chat.AddFRiend(w, true);
  } else if (c.Name == "rembuddy") {
    Chat.RemoveFriend(w);
  } else if (c.Name == "invite") {
    Chat.PrivateGroupInvite(w);
  } else if (c.Name == "kick") {
    Chat.PrivateGroupKick(w);
  } else if (c.Name == "kickall") {
    Chat.PrivateGroupKickAll();
  } else if (c.Name == "join") {
    Chat.PrivateGroupJoin(w);
  } else if (c.Name == "leave") {
    Chat.PrivateGroupLeave(w);
  } else if (c.Name == "mute") {
    Chat.IgnoreGroup(GroupIndex(w));
  } else if (c.Name == "unmute") {
    Chat.UnignoreGroup(GroupIndex(w));
  } else if (c.Name == "lookup") {
    // The ID comes from the engine's name list, and Lookup reports it with the name.
    const int32_t id = Chat.NameList().GetID(w);
    Emit(QStringLiteral("Lookup"),
         {{QStringLiteral("Name"), Utf8Text(w)}, {QStringLiteral("Id"), static_cast<qint64>(id)}});
  } else if (c.Name == "ping") {
    Chat.Ping();
  } else if (c.Name == "quit") {
    Quit();
  }
}

void TChatCli::Quit() {
  // Repeated calls are ignored, so there is only ever one drain timer.
  if (Quitting) {
    return;
  }
  Quitting = true;
  // Paced messages still queued in the engine go out before the connection
  // closes: a script that ends right after a /tell must not lose it.
  auto* drain = new QTimer(this);
  drain->setInterval(100);
  connect(drain, &QTimer::timeout, this, [this, drain] {
    if (Chat.QueuedPackets() == 0 || Chat.State() != TChatState::csLoggedIn) {
      drain->stop();
      drain->deleteLater();
      if (Chat.State() == TChatState::csDisconnected) {
        Finish(0);
      } else {
        Chat.Disconnect();
      }
    }
  });
  drain->start();
}

void TChatCli::Emit(const QString& event, QJsonObject fields) {
  // The event name goes under "event", replacing any field of that name: Emit("Login", {}) writes
  // {"event":"Login"}.
  fields[QStringLiteral("event")] = event;
  const QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact);
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), Out);
  std::fputc('\n', Out);
  // Each line is flushed, so a reading process sees the event at once.
  std::fflush(Out);
}

void TChatCli::Error(const QString& text) {
  const QByteArray line = text.toUtf8();
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), Err);
  std::fputc('\n', Err);
  std::fflush(Err);
}

void TChatCli::Finish(int code) {
  if (Finished) {
    return;
  }
  Finished = true;
  // A failed login wins: a login error followed by Quit still ends with code 1.
  Code = LoginFailed ? 1 : code;
  if (Input) {
    Input->setEnabled(false);
  }
  // OnFinished may be unset; the code is still kept in Code.
  if (OnFinished) {
    OnFinished(Code);
  }
}

} // namespace tessra
