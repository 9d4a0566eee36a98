#include "keyring/KeyringEnvironment.h"

#include <csignal>

#include <sys/prctl.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace tessra::test {

TKeyringEnvironment::TMode TKeyringEnvironment::CurrentMode = TMode::kUnavailable;
QString TKeyringEnvironment::CurrentProblem;

namespace {

const char* const kLoginCollection = "/org/freedesktop/secrets/collection/login";
const char* const kKeyringPassword = "tessra-test";

// Only what a session bus needs: anyone may talk to anyone, and no service directories, so a
// name nobody owns stays unowned instead of starting the machine's own keyring.
QByteArray BusConfig(const QString& socketDir) {
  return QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                           "Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=") +
         socketDir.toUtf8() +
         QByteArrayLiteral("</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
}

// A test run that crashes must not leave a bus and a keyring daemon behind: they end with it.
void EndWithThisProcess(QProcess& process) {
  process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace

void TKeyringEnvironment::Fail(const QString& problem) {
  CurrentMode = TMode::kUnavailable;
  CurrentProblem = problem;
}

void TKeyringEnvironment::SetUp() {
  Dir = std::make_unique<QTemporaryDir>();
  if (qgetenv("TESSRA_KEYRING_TEST") == "no-keyring") {
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QByteArrayLiteral("unix:path=") + Dir->filePath(QStringLiteral("nobody")).toUtf8());
    CurrentMode = TMode::kNoKeyring;
    return;
  }
  if (StartBus() && StartKeyring() && WaitForLoginCollection()) {
    CurrentMode = TMode::kKeyring;
  }
}

bool TKeyringEnvironment::StartBus() {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
    Fail(QStringLiteral("dbus-daemon is not installed"));
    return false;
  }
  const QString config = Dir->filePath(QStringLiteral("bus.conf"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly) || file.write(BusConfig(Dir->path())) < 0) {
    Fail(QStringLiteral("cannot write the bus configuration"));
    return false;
  }
  file.close();
  EndWithThisProcess(Bus);
  Bus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
             QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
  if (!Bus.waitForStarted(5000)) {
    Fail(QStringLiteral("dbus-daemon did not start"));
    return false;
  }
  QElapsedTimer timer;
  timer.start();
  while (!Bus.canReadLine() && timer.elapsed() < 10000 && Bus.state() == QProcess::Running) {
    Bus.waitForReadyRead(100);
  }
  Address = QString::fromUtf8(Bus.readLine()).trimmed();
  if (Address.isEmpty()) {
    Fail(QStringLiteral("dbus-daemon gave no address: ") +
         QString::fromUtf8(Bus.readAllStandardError()));
    return false;
  }
  qputenv("DBUS_SESSION_BUS_ADDRESS", Address.toUtf8());
  return true;
}

bool TKeyringEnvironment::StartKeyring() {
  if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) {
    Fail(QStringLiteral("gnome-keyring-daemon is not installed"));
    return false;
  }
  // The daemon keeps its keyrings and sockets below these folders: the test's own, never the
  // user's.
  const QString home = Dir->filePath(QStringLiteral("home"));
  const QString data = Dir->filePath(QStringLiteral("data"));
  const QString runtime = Dir->filePath(QStringLiteral("run"));
  for (const QString& folder : {home, data, runtime}) {
    QDir().mkpath(folder);
  }
  QFile::setPermissions(runtime,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Address);
  environment.insert(QStringLiteral("HOME"), home);
  environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  environment.remove(QStringLiteral("DISPLAY"));
  Keyring.setProcessEnvironment(environment);
  Keyring.setProcessChannelMode(QProcess::MergedChannels);
  // --unlock reads the login keyring's password from standard input, creating the keyring with
  // it when there is none yet.
  EndWithThisProcess(Keyring);
  Keyring.start(QStringLiteral("gnome-keyring-daemon"),
                {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                 QStringLiteral("--components=secrets"),
                 QStringLiteral("--control-directory=") + runtime});
  if (!Keyring.waitForStarted(5000)) {
    Fail(QStringLiteral("gnome-keyring-daemon did not start"));
    return false;
  }
  // Nothing runs the event loop here: the password has to be pushed through before the end
  // of input is sent.
  Keyring.write(kKeyringPassword);
  Keyring.waitForBytesWritten(5000);
  Keyring.closeWriteChannel();
  return true;
}

// The daemon owns its bus name before it has made the login keyring; the keyring is ready once
// its collection is listed.
bool TKeyringEnvironment::WaitForLoginCollection() {
  QDBusConnection bus = QDBusConnection::connectToBus(Address, QStringLiteral("keyring-test"));
  QElapsedTimer timer;
  timer.start();
  bool ready = false;
  while (!ready && timer.elapsed() < 15000 && Keyring.state() == QProcess::Running) {
    // A plain call: an interface object would introspect, and Qt keeps what it learns for the
    // life of the process.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Service") << QStringLiteral("Collections");
    const QDBusReply<QDBusVariant> reply = bus.call(get, QDBus::Block, 2000);
    if (reply.isValid()) {
      const auto paths = qdbus_cast<QList<QDBusObjectPath>>(reply.value().variant());
      ready = paths.contains(QDBusObjectPath(kLoginCollection));
    }
    if (!ready) {
      QThread::msleep(50);
    }
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("keyring-test"));
  if (!ready) {
    Keyring.waitForReadyRead(100);
    Fail(QStringLiteral("gnome-keyring-daemon made no login keyring: ") +
         QString::fromUtf8(Keyring.readAll()));
  }
  return ready;
}

void TKeyringEnvironment::TearDown() {
  for (QProcess* process : {&Keyring, &Bus}) {
    if (process->state() != QProcess::NotRunning) {
      process->terminate();
      if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
  }
  Dir.reset();
}

} // namespace tessra::test
