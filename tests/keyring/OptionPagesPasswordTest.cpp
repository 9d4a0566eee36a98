/*
 * Tests option pages opened while the password keeper's reads are still pending. THeldVault holds
 * every request until the test answers it. The constructor issues two marked reads whose callbacks
 * write into the fake host, and AnswerReads answers them in the order they were issued. Each test
 * then checks that the page picks up the arrived value, or keeps what the user typed.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "keyring/HeldVault.h"
#include "keyring/PasswordKeeper.h"
#include "settings/AutoConnectFrame.h"
#include "settings/FakeOptionsHost.h"
#include "settings/LoginManager.h"
#include "settings/SOCKSFrame.h"

namespace tessra {
namespace {

using test::TFakeOptionsHost;
using test::THeldVault;

// The option pages opened while the keyring is still being read: the password arrives in the
// page, so "Ok" hands back the saved password and not an empty box.
class OptionPagesPasswordTest : public ::testing::Test {
protected:
  // Setting Host.Passwords lets the pages see the pending reads. The proxy read is issued before
  // the auto-login read, and AnswerReads depends on that order.
  OptionPagesPasswordTest() {
    Host.Passwords = &Keeper;
    Keeper.ReadMarked(kSocksPassSlot, [this](const QByteArray& pass) {
      Host.Proxy.Pass = QString::fromUtf8(pass);
    });
    Keeper.ReadMarked(kAutoLoginPasswordSlot, [this](const QByteArray& pass) {
      Host.Values.AutoLoginPassword = QString::fromUtf8(pass);
    });
  }

  void AnswerReads() {
    Vault.Answer(TVaultResult::kOk, "proxy-pw");
    Vault.Answer(TVaultResult::kOk, "auto-pw");
  }

  THeldVault Vault;
  TPasswordKeeper Keeper{&Vault};
  TFakeOptionsHost Host;
};

// The page loads while the read is pending, so its box is empty. After the answer, ApplyOptions
// has to hand back the arrived value rather than that empty box.
TEST_F(OptionPagesPasswordTest, TheProxyPageFillsInThePasswordWhenItArrives) {
  TSOCKSFrame page(Host, nullptr);
  page.LoadOptions();
  EXPECT_TRUE(page.PassEdit->text().isEmpty());
  AnswerReads();
  EXPECT_EQ(page.PassEdit->text(), QStringLiteral("proxy-pw"));
  page.ApplyOptions();
  EXPECT_EQ(Host.Proxy.Pass, QStringLiteral("proxy-pw"));
}

TEST_F(OptionPagesPasswordTest, TheConnectionPageFillsInTheStartupPasswordWhenItArrives) {
  Host.Values.OnStartup = 2;
  Host.Values.AutoLoginUser = QStringLiteral("Bob");
  TAutoConnectFrame page(Host, nullptr);
  page.LoadOptions();
  EXPECT_TRUE(page.PasswordEdit->text().isEmpty());
  AnswerReads();
  EXPECT_EQ(page.PasswordEdit->text(), QStringLiteral("auto-pw"));
  page.ApplyOptions();
  EXPECT_EQ(Host.Values.AutoLoginPassword, QStringLiteral("auto-pw"));
}

// The typed text is entered before the answer arrives. The arriving "proxy-pw" then leaves the box
// as typed.
TEST_F(OptionPagesPasswordTest, WhatTheUserTypedBeforeThePasswordArrivedStays) {
  TSOCKSFrame page(Host, nullptr);
  page.LoadOptions();
  page.EnableCheck->setChecked(true);
  page.Ver5Radio->setChecked(true);
  QTest::keyClicks(page.PassEdit, QStringLiteral("typed"));
  AnswerReads();
  EXPECT_EQ(page.PassEdit->text(), QStringLiteral("typed"));
}

} // namespace
} // namespace tessra
