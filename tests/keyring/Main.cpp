#include <QApplication>
#include <gtest/gtest.h>

#include "common/QtTestApplication.h"
#include "keyring/KeyringEnvironment.h"

// The widget application first, then the keyring: the keyring's bus address must be in place
// before the first request to a keyring, not before Qt starts.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(
      new tessra::test::TQtApplicationEnvironment<QApplication>("keyring_tests"));
  ::testing::AddGlobalTestEnvironment(new tessra::test::TKeyringEnvironment);
  return RUN_ALL_TESTS();
}
