/*
 * Drives the login and character-selection dialogs through the child widgets they expose, with a
 * TScriptedPrompt that answers nested dialogs from queued callbacks and collects error messages
 * instead of showing them. The login-form tests check the following behaviours: saved accounts are
 * listed sorted and matched ignoring case; the password and "remember" box follow whatever user
 * name is shown; the dimension box is rebuilt after the manage dialogs; and OK is refused when
 * there is no dimension. The character-selection tests check sorting, preselection and
 * case-insensitive validation of the typed name, and that the name is returned in the letters the
 * user typed.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "settings/QtPrinters.h"

#include "settings/CharSelForm.h"
#include "settings/LoginForm.h"
#include "settings/LoginStore.h"
#include "settings/ScriptedPrompt.h"
#include "settings/ServerForm.h"
#include "settings/ServersForm.h"

namespace tessra {
namespace {

// Collects every item text in display order, so a whole list and its sort order can be checked in
// one comparison.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) {
    items << box->itemText(i);
  }
  return items;
}

// Three saved logins, inserted out of order and in mixed case, plus the built-in dimensions; each
// test builds its own form from these.
class LoginFormTest : public ::testing::Test {
protected:
  LoginFormTest() {
    MarkBuiltInDimensions(Dimensions);
    // Inserted as zed, Alice, bob so that the form's sorted order differs from insertion order.
    Logins.SetLoginPassword(QStringLiteral("zed"), "zpass");
    Logins.SetLoginPassword(QStringLiteral("Alice"), "apass");
    Logins.SetLoginPassword(QStringLiteral("bob"), ""); // saved without a password
  }
  TLoginArray Logins;
  TDimensionList Dimensions;
  TDimensionInfo* Current = nullptr;
  // Holds the queued dialog callbacks, the yes/no Answers and the Messages that the forms report
  // through it.
  TScriptedPrompt Prompt;
};

// The last user "ALICE" differs in case from the saved "Alice", yet the saved password is still
// found; "ostvale" finds "Ostvale" the same way.
TEST_F(LoginFormTest, OpensWithTheLastLoginFilledIn) {
  TLoginForm form(nullptr, Logins, Dimensions, Current, QStringLiteral("ALICE"),
                  QStringLiteral("ostvale"), Prompt);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Tessra+ Login"));
  // Sorted ignoring case, "Alice" < "bob" < "zed", even though "zed" was saved first.
  EXPECT_EQ(Items(form.UserNameBox()), (QStringList{"Alice", "bob", "zed"}));
  EXPECT_TRUE(form.UserNameBox()->isEditable());
  // The name stays in the letters it was given rather than the saved spelling.
  EXPECT_EQ(form.UserName(), QStringLiteral("ALICE"));
  EXPECT_EQ(form.Password(), QStringLiteral("apass"));
  EXPECT_EQ(form.PasswordEdit()->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(form.RememberPassword());
  EXPECT_EQ(Items(form.DimensionBox()),
            (QStringList{"Merovan", "Pellis", "Ostvale", "Test Dimension"}));
  EXPECT_FALSE(form.DimensionBox()->isEditable());
  // Index 2 of Merovan, Pellis, Ostvale, Test Dimension is Ostvale.
  EXPECT_EQ(form.SelectedDimension(), Dimensions.Get(2));
  EXPECT_EQ(form.ManageButton()->toolTip(), QStringLiteral("Manage Dimensions"));
  EXPECT_EQ(form.focusWidget(), form.PasswordEdit());
}

// show() is needed for the key event to be delivered; Return in the editable box must accept the
// dialog rather than only commit the text.
TEST_F(LoginFormTest, EnterInTheUserNameBoxIsOk) {
  TLoginForm form(nullptr, Logins, Dimensions, Current, QStringLiteral("bob"),
                  QStringLiteral("ostvale"), Prompt);
  form.show();
  QTest::keyClick(form.UserNameBox(), Qt::Key_Return);
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

// With no last user, nothing is filled in and focus stays away from the password field.
TEST_F(LoginFormTest, AnUnknownLastDimensionSelectsTheFirstAndNoUserFocusesTheName) {
  TLoginForm form(nullptr, Logins, Dimensions, Current, QString(), QStringLiteral("Gone"), Prompt);
  EXPECT_EQ(form.SelectedDimension(), Dimensions.Get(0));
  EXPECT_TRUE(form.Password().isEmpty());
  EXPECT_FALSE(form.RememberPassword());
  EXPECT_NE(form.focusWidget(), form.PasswordEdit());
}

TEST_F(LoginFormTest, ChangingTheUserNameFillsOrClearsThePassword) {
  TLoginForm form(nullptr, Logins, Dimensions, Current, QStringLiteral("Alice"),
                  QStringLiteral("Merovan"), Prompt);
  struct TStep {
    QString Typed;
    QString Password;
    bool Remember;
  } const steps[] = {
      {"ZED", "zpass", true}, // typed, any letter case
      {"bob", "", false},     // saved without a password
      {"alice", "apass", true},
      {"nobody", "", false}, // not saved at all
  };
  for (const TStep& step : steps) {
    form.UserNameBox()->setEditText(step.Typed);
    // Each typed name looks up the saved logins ignoring case; a saved empty password and an
    // unknown name both clear the field and the box.
    EXPECT_EQ(form.Password(), step.Password) << step.Typed.toStdString();
    EXPECT_EQ(form.RememberPassword(), step.Remember) << step.Typed.toStdString();
  }
  // Picking from the drop-down works the same way.
  form.UserNameBox()->setCurrentIndex(2);
  // Index 2 of the sorted list is "zed".
  EXPECT_EQ(form.UserName(), QStringLiteral("zed"));
  EXPECT_EQ(form.Password(), QStringLiteral("zpass"));
  EXPECT_TRUE(form.RememberPassword());
}

TEST_F(LoginFormTest, ManageDimensionsRefillsAndKeepsTheShownName) {
  TLoginForm form(nullptr, Logins, Dimensions, Current, QString(), QStringLiteral("Pellis"),
                  Prompt);
  // Callbacks are used in queue order, one per nested dialog: AddClick on the servers list opens
  // the details form, which the second callback handles.
  Prompt.Dialogs.push_back([](QDialog& dialog) {
    auto& servers = dynamic_cast<TServersForm&>(dialog);
    servers.AddClick();
    servers.OkButton()->click();
  });
  Prompt.Dialogs.push_back([](QDialog& dialog) {
    auto& details = dynamic_cast<TServerForm&>(dialog);
    details.NameEdit()->setText(QStringLiteral("Local"));
    details.HostEdit()->setText(QStringLiteral("127.0.0.1"));
    details.accept();
  });
  form.ManageButton()->click();
  EXPECT_EQ(Items(form.DimensionBox()),
            (QStringList{"Merovan", "Pellis", "Ostvale", "Test Dimension", "Local"}));
  // The selection is kept by name, so Pellis stays chosen after the list is rebuilt with "Local"
  // appended.
  EXPECT_EQ(form.DimensionBox()->currentText(), QStringLiteral("Pellis"));
  // Index 1 is Pellis.
  EXPECT_EQ(form.SelectedDimension(), Dimensions.Get(1));

  // Removing the shown one selects the first.
  form.DimensionBox()->setCurrentIndex(4);
  // Index 4 is the "Local" entry added above, and it is also the one shown.
  Prompt.Dialogs.push_back([](QDialog& dialog) {
    auto& servers = dynamic_cast<TServersForm&>(dialog);
    servers.ListView()->setCurrentItem(servers.ListView()->topLevelItem(4));
    servers.RemoveClick();
    servers.OkButton()->click();
  });
  // Answers the removal confirmation with yes.
  Prompt.Answers = {true};
  form.ManageDimensionsClick();
  // Back to the four built-in dimensions; the removed entry was the one shown, so the first is
  // selected.
  EXPECT_EQ(form.DimensionBox()->count(), 4);
  EXPECT_EQ(form.SelectedDimension(), Dimensions.Get(0));
}

// With an empty list, the details form opens without the servers list; the only queued callback
// casts to TServerForm, so this test depends on that.
TEST_F(LoginFormTest, WithNoDimensionsManageAddsOneDirectly) {
  Dimensions.Clear();
  TLoginForm form(nullptr, Logins, Dimensions, Current, QString(), QString(), Prompt);
  EXPECT_EQ(form.SelectedDimension(), nullptr);
  // OK with nowhere to connect to is refused.
  form.accept();
  // Accepting with no dimension produces exactly this one message and leaves the dialog
  // unaccepted.
  EXPECT_EQ(Prompt.Messages, QStringList{"Error: Please add a Dimension to connect to."});
  EXPECT_NE(form.result(), QDialog::Accepted);

  Prompt.Dialogs.push_back([](QDialog& dialog) {
    auto& details = dynamic_cast<TServerForm&>(dialog);
    details.HostEdit()->setText(QStringLiteral("::1"));
    details.accept();
  });
  form.ManageDimensionsClick();
  ASSERT_EQ(Dimensions.Count(), 1);
  EXPECT_EQ(form.SelectedDimension(), Dimensions.Get(0));
  // No name was typed, so the new entry has the default name "New Dimension".
  EXPECT_EQ(form.DimensionBox()->currentText(), QStringLiteral("New Dimension"));
  form.accept();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Sorted ignoring case gives adam, Mira, Zorn. "MIRA" finds "Mira", while an unknown or empty last
// name falls back to the first sorted entry, "adam".
TEST(CharSelFormTest, PreselectsTheLastCharacterOrElseTheFirstAlphabetically) {
  const QStringList characters{"Zorn", "adam", "Mira"};
  struct TCase {
    QString Last;
    QString Expected;
  } const cases[] = {{"Mira", "Mira"}, {"MIRA", "Mira"}, {"Gone", "adam"}, {"", "adam"}};
  for (const TCase& c : cases) {
    TScriptedPrompt prompt;
    TCharSelForm form(nullptr, characters, c.Last, prompt);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Character Selection"));
    EXPECT_EQ(Items(form.CharacterBox()), (QStringList{"adam", "Mira", "Zorn"}));
    EXPECT_EQ(form.CharacterName(), c.Expected) << c.Last.toStdString();
  }
  TScriptedPrompt prompt;
  // With no characters at all the name is empty, even when a last character is given.
  TCharSelForm none(nullptr, {}, QStringLiteral("Mira"), prompt);
  EXPECT_TRUE(none.CharacterName().isEmpty());
}

// "Mir" is only a prefix, so it is refused with a message and the dialog stays open. "mIRA"
// matches "Mira" ignoring case and is returned exactly as typed.
TEST(CharSelFormTest, OkRefusesANameNotOnTheAccountAndKeepsTheTypedCase) {
  TScriptedPrompt prompt;
  TCharSelForm form(nullptr, {"Zorn", "Mira"}, QString(), prompt);
  form.show();
  form.CharacterBox()->setEditText(QStringLiteral("Mir"));
  form.OkButton()->click();
  EXPECT_EQ(prompt.Messages,
            QStringList{"Error: The character Mir is not available for your account."});
  EXPECT_TRUE(form.isVisible());
  form.CharacterBox()->setEditText(QStringLiteral("mIRA"));
  form.OkButton()->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.CharacterName(), QStringLiteral("mIRA"));
}

// Both the box and its line edit are tried as the target of Return.
TEST(CharSelFormTest, EnterInTheNameFieldIsOkAndChecksTheNameOnce) {
  TScriptedPrompt prompt;
  TCharSelForm form(nullptr, {"Zorn", "Mira"}, QStringLiteral("Mira"), prompt);
  form.show();
  // Keys reach the box (the focus widget in a real window) or its line edit.
  form.CharacterBox()->setEditText(QStringLiteral("Nobody"));
  QTest::keyClick(form.CharacterBox(), Qt::Key_Return);
  EXPECT_EQ(prompt.Messages,
            QStringList{"Error: The character Nobody is not available for your account."});
  EXPECT_TRUE(form.isVisible());
  form.CharacterBox()->setEditText(QStringLiteral("Mira"));
  QTest::keyClick(form.CharacterBox()->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The refused press added exactly one message, not one per handler, and the accepted press added
  // none.
  EXPECT_EQ(prompt.Messages.size(), 1);
}

} // namespace
} // namespace tessra
