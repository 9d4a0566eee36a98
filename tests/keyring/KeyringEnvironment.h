#pragma once

#include <memory>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tessra::test {

// A keyring of the tests' own: a private session bus (no service activation, so nothing of the
// machine's own desktop starts on it) with gnome-keyring-daemon's Secret Service, its login
// keyring created and unlocked with a known password in a temporary folder. The process's
// DBUS_SESSION_BUS_ADDRESS points at that bus for the whole run.
//
// With TESSRA_KEYRING_TEST=no-keyring in the environment nothing is started and the address
// points at a socket nobody listens on: the run sees no keyring at all.
class TKeyringEnvironment : public ::testing::Environment {
public:
  enum class TMode { kKeyring, kNoKeyring, kUnavailable };

  void SetUp() override;
  void TearDown() override;

  static TMode Mode() { return CurrentMode; }
  // Why the keyring could not be started (kUnavailable).
  static QString Problem() { return CurrentProblem; }

private:
  bool StartBus();
  bool StartKeyring();
  bool WaitForLoginCollection();
  void Fail(const QString& problem);

  static TMode CurrentMode;
  static QString CurrentProblem;
  std::unique_ptr<QTemporaryDir> Dir;
  QProcess Bus;
  QProcess Keyring;
  QString Address;
};

// Skips the test with the reason when the tests' keyring is not running.
#define TESSRA_REQUIRE_KEYRING()                                                                   \
  do {                                                                                             \
    if (::tessra::test::TKeyringEnvironment::Mode() !=                                             \
        ::tessra::test::TKeyringEnvironment::TMode::kKeyring) {                                    \
      GTEST_SKIP() << "no test keyring: "                                                          \
                   << ::tessra::test::TKeyringEnvironment::Problem().toStdString();                \
    }                                                                                              \
  } while (false)

} // namespace tessra::test
