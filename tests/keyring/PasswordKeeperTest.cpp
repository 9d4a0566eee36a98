/*
 * Unit tests of TPasswordKeeper against THeldVault, where each vault request waits until the test
 * answers it. That lets a test fix exactly when writes, removes and reads come back. Together they
 * cover when a kept password counts as in the vault, how overlapping changes collapse to the last
 * value, how a marked slot that cannot be read keeps its marker, when read waiters run, and the
 * behaviour with no vault.
 */
#include <QObject>
#include <gtest/gtest.h>

#include "keyring/HeldVault.h"
#include "keyring/PasswordKeeper.h"

namespace tessra {
namespace {

using test::THeldVault;

const QString kSlot = QStringLiteral("Logins\\Bob");

// InVault is false until the write is confirmed kOk. Keeping the same value again afterwards sends
// no request.
TEST(PasswordKeeperTest, TheFileKeepsAPasswordUntilTheKeyringHasConfirmedIt) {
  THeldVault vault;
  TPasswordKeeper keeper(&vault);
  keeper.Keep(kSlot, "pw");
  // Saved now, while the write is on its way: the password stays in the file.
  EXPECT_FALSE(keeper.InVault(kSlot, "pw"));
  EXPECT_FALSE(keeper.Idle());
  EXPECT_EQ(vault.Answer(TVaultResult::kOk), QStringLiteral("write Logins\\Bob=pw"));
  EXPECT_TRUE(keeper.InVault(kSlot, "pw"));
  EXPECT_TRUE(keeper.Idle());
  // A value the keyring does not hold is the file's again.
  EXPECT_FALSE(keeper.InVault(kSlot, "other"));
  keeper.Keep(kSlot, "pw");
  EXPECT_TRUE(vault.Requests.empty());
}

// Both kUnavailable and kNotFound count as refusals. Neither is retried, and the password stays
// the file's.
TEST(PasswordKeeperTest, ARefusedWriteLeavesThePasswordInTheFile) {
  for (const TVaultResult refusal : {TVaultResult::kUnavailable, TVaultResult::kNotFound}) {
    THeldVault vault;
    TPasswordKeeper keeper(&vault);
    keeper.Keep(kSlot, "pw");
    vault.Answer(refusal);
    EXPECT_FALSE(keeper.InVault(kSlot, "pw"));
    EXPECT_TRUE(vault.Requests.empty());
  }
}

// "second" and "third" arrive while the write of "first" is pending, and only the last value
// follows it; "second" is never sent. An empty value turns into a remove.
TEST(PasswordKeeperTest, ChangesWhileTheKeyringIsBusyEndWithTheLastValue) {
  THeldVault vault;
  TPasswordKeeper keeper(&vault);
  keeper.Keep(kSlot, "first");
  keeper.Keep(kSlot, "second");
  keeper.Keep(kSlot, "third");
  EXPECT_EQ(vault.Answer(TVaultResult::kOk), QStringLiteral("write Logins\\Bob=first"));
  EXPECT_EQ(vault.Answer(TVaultResult::kOk), QStringLiteral("write Logins\\Bob=third"));
  EXPECT_TRUE(vault.Requests.empty());
  EXPECT_TRUE(keeper.InVault(kSlot, "third"));
  keeper.Keep(kSlot, "");
  EXPECT_EQ(vault.Answer(TVaultResult::kOk), QStringLiteral("remove Logins\\Bob"));
  EXPECT_FALSE(keeper.InVault(kSlot, ""));
  EXPECT_FALSE(keeper.InVault(kSlot, "third"));
}

// An unavailable answer leaves the read callback unrun and marks the keyring unreachable. The slot
// still counts as in the vault with an empty value, so its marker is kept.
TEST(PasswordKeeperTest, AMarkedPasswordThatCannotBeReadKeepsItsMarker) {
  THeldVault vault;
  TPasswordKeeper keeper(&vault);
  int arrived = 0;
  keeper.ReadMarked(kSlot, [&](const QByteArray&) { ++arrived; });
  EXPECT_TRUE(keeper.Reading(kSlot));
  // Its empty value only means it has not arrived: nothing is removed.
  keeper.Keep(kSlot, "");
  EXPECT_TRUE(keeper.InVault(kSlot, ""));
  EXPECT_EQ(vault.Answer(TVaultResult::kUnavailable), QStringLiteral("read Logins\\Bob"));
  EXPECT_TRUE(vault.Requests.empty());
  EXPECT_EQ(arrived, 0);
  EXPECT_EQ(keeper.Reach(), TPasswordKeeper::TReach::kUnreachable);
  EXPECT_TRUE(keeper.InVault(kSlot, ""));
  // A password typed anew goes to the file (or the keyring, once it answers).
  EXPECT_FALSE(keeper.InVault(kSlot, "new"));
}

// A waiter runs at once when no read is pending. A waiter whose context object is destroyed is
// dropped. A kNotFound read does not run its callback, yet it still ends the wait for "all read".
TEST(PasswordKeeperTest, WaitersRunOnceTheLastReadHasReturned) {
  THeldVault vault;
  TPasswordKeeper keeper(&vault);
  QStringList events;
  keeper.WhenRead(&keeper, [&] { events << QStringLiteral("nothing to wait for"); });
  keeper.ReadMarked(QStringLiteral("a"), [&](const QByteArray& v) { events << v; });
  keeper.ReadMarked(QStringLiteral("b"), [&](const QByteArray& v) { events << v; });
  auto gone = std::make_unique<QObject>();
  keeper.WhenRead(gone.get(), [&] { events << QStringLiteral("gone"); });
  keeper.WhenRead(&keeper, [&] { events << QStringLiteral("all read"); });
  gone.reset();
  vault.Answer(TVaultResult::kOk, "A");
  vault.Answer(TVaultResult::kNotFound);
  EXPECT_EQ(events, (QStringList{"nothing to wait for", "A", "all read"}));
  EXPECT_EQ(keeper.PendingReads(), 0);
}

// With a null vault no request is ever made and the keeper stays idle. A marked slot keeps its
// marker for an empty value, with no read left pending.
TEST(PasswordKeeperTest, WithoutAVaultEveryPasswordStaysInTheFile) {
  TPasswordKeeper keeper(nullptr);
  keeper.Keep(kSlot, "pw");
  EXPECT_FALSE(keeper.InVault(kSlot, "pw"));
  EXPECT_TRUE(keeper.Idle());
  // A marker from a start with a keyring survives one without.
  keeper.ReadMarked(QStringLiteral("marked"), [](const QByteArray&) {});
  EXPECT_TRUE(keeper.InVault(QStringLiteral("marked"), ""));
  EXPECT_FALSE(keeper.InVault(QStringLiteral("marked"), "typed"));
  EXPECT_EQ(keeper.PendingReads(), 0);
}

} // namespace
} // namespace tessra
