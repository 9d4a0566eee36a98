/*
 * Checks each options page on its own: a page is built inside a holder widget, reads Host.Values
 * on LoadOptions, shows them in its controls, enables or disables dependent controls as checks and
 * radios change, and writes edited values back on ApplyOptions. Tests set Host.Values before Open,
 * change controls, apply, then compare Host.Values, Host.Calls (the host operations in call order)
 * and Host.SettingsAtCall (the settings as they stood at each call). Dialog answers are queued in
 * Host.Folders, Fonts, Colors and NewDimensions, and the tests treat an empty queue as a cancelled
 * dialog.
 */
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include "settings/FakeOptionsHost.h"
#include "settings/QtPrinters.h"

#include "settings/AutoConnectFrame.h"
#include "settings/AwayOptionsFrame.h"
#include "settings/ChatWindowFrame.h"
#include "settings/FontsFrame.h"
#include "settings/LoggingFrame.h"
#include "settings/SOCKSFrame.h"
#include "settings/VeyraFrame.h"

namespace tessra {
namespace {

// Login passwords go into the login array as TBytes, so each literal is wrapped once here.
TBytes Bytes(const char* text) {
  return TBytes(text);
}

// Each page on its own in a holder window, loaded from the fake host.
class OptionPagesTest : public ::testing::Test {
protected:
  // The page is parented to Holder, so Holder deletes it when the fixture ends and the returned
  // reference stays valid for the whole test. LoadOptions runs at once so the controls already
  // hold the host's values. Calling Open again adds a second page beside the first rather than
  // replacing it.
  template <class TPage> TPage& Open() {
    auto* page = new TPage(Host, &Holder);
    page->LoadOptions();
    return *page;
  }
  // Collects the entries in display order so a whole combo can be compared in one expectation; an
  // empty combo gives an empty list.
  static QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
      items << combo->itemText(i);
    }
    return items;
  }

  // Declared before Holder, so Holder and every page in it are destroyed before the host they were
  // built with.
  test::TFakeOptionsHost Host;
  QWidget Holder;
};

// ------------------------------------------------------------- Connection

TEST_F(OptionPagesTest, ConnectionStartupChoiceTable) {
  // Stored is the value put in the host, Shown the text of the radio expected to be checked,
  // Applied the value written back. Stored values 5 and -1 are out of range: they show the login
  // dialog choice and are rewritten as 1.
  struct TCase {
    int Stored;
    const char* Shown;
    int Applied;
  } cases[] = {{0, "Do Nothing", 0},
               {1, "Display Login Dialog", 1},
               {2, "Login on With the Following Account", 2},
               {5, "Display Login Dialog", 1},
               {-1, "Display Login Dialog", 1}};
  // Each pass opens a fresh page on the current stored value; earlier pages stay in Holder but are
  // not looked at again.
  for (const TCase& c : cases) {
    Host.Values.OnStartup = c.Stored;
    auto& page = Open<TAutoConnectFrame>();
    QString shown;
    // If no radio is checked, shown stays empty and the comparison fails instead of passing by
    // accident.
    for (QRadioButton* radio : {page.DoNothingRadio, page.LoginDialogRadio, page.AutoLoginRadio}) {
      if (radio->isChecked()) {
        shown = radio->text();
      }
    }
    EXPECT_EQ(shown, QString::fromLatin1(c.Shown)) << c.Stored;
    // The page writes the choice it shows, not the raw stored value, so stored 5 comes back as 1.
    page.ApplyOptions();
    EXPECT_EQ(Host.Values.OnStartup, c.Applied) << c.Stored;
  }
}

// The last user is stored as "BETA" while the login is "beta": the combo keeps the stored
// spelling, and the test expects the password lookup to ignore case. The dimension combo follows
// the start-up dimension, not LastDimension.
TEST_F(OptionPagesTest, ConnectionLoadsLoginsLastDimensionAndStartupAccount) {
  Host.LoginArray.SetLoginPassword(QStringLiteral("alpha"), Bytes("alphapass"));
  Host.LoginArray.SetLoginPassword(QStringLiteral("beta"), Bytes("betapass"));
  Host.Values.LastUser = QStringLiteral("BETA");
  Host.Values.LastDimension = QStringLiteral("pellis");
  Host.Values.AutoReconnect = true;
  Host.Values.ReconnectTimes = 25;
  Host.Values.ReconnectDelay = 30;
  {
    auto& page = Open<TAutoConnectFrame>();
    EXPECT_EQ(Items(page.UserNameCombo), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(page.UserNameCombo->currentText(), QStringLiteral("BETA"));
    EXPECT_EQ(page.PasswordEdit->text(), QStringLiteral("betapass"));
    EXPECT_EQ(page.PasswordEdit->echoMode(), QLineEdit::Password);
    // The list holds the host's four dimensions in their stored order.
    EXPECT_EQ(Items(page.DimensionCombo),
              (QStringList{"Merovan", "Pellis", "Ostvale", "Test Dimension"}));
    // With no start-up dimension stored the first entry is shown.
    EXPECT_EQ(page.DimensionCombo->currentText(), QStringLiteral("Merovan"));
    EXPECT_TRUE(page.ReconnectCheck->isChecked());
    EXPECT_EQ(page.ReconnectTimesSpin->value(), 25);
    EXPECT_EQ(page.ReconnectDelaySpin->value(), 30);
  }

  // A stored start-up account replaces the last user and password. "OSTVALE" still selects the
  // entry, shown in the list's own spelling "Ostvale".
  Host.Values.AutoLoginDimension = QStringLiteral("OSTVALE");
  Host.Values.AutoLoginUser = QStringLiteral("gamma");
  Host.Values.AutoLoginPassword = QStringLiteral("gammapass");
  auto& page = Open<TAutoConnectFrame>();
  EXPECT_EQ(page.DimensionCombo->currentText(), QStringLiteral("Ostvale"));
  EXPECT_EQ(page.UserNameCombo->currentText(), QStringLiteral("gamma"));
  EXPECT_EQ(page.PasswordEdit->text(), QStringLiteral("gammapass"));
}

// Only the start-up radio that logs in with an account lets ApplyOptions overwrite the stored
// account.
TEST_F(OptionPagesTest, ConnectionReplacesTheStartupAccountOnlyWhenItIsChosen) {
  Host.Values.OnStartup = 2;
  Host.Values.AutoLoginDimension = QStringLiteral("Pellis");
  Host.Values.AutoLoginUser = QStringLiteral("stored");
  Host.Values.AutoLoginPassword = QStringLiteral("storedpass");
  auto& page = Open<TAutoConnectFrame>();
  page.UserNameCombo->setCurrentText(QStringLiteral("other"));
  page.PasswordEdit->setText(QStringLiteral("otherpass"));
  // Index 3 is "Test Dimension" in the default dimension order.
  page.DimensionCombo->setCurrentIndex(3);

  // With the login dialog chosen, the edited account fields are ignored and the stored ones stay.
  page.LoginDialogRadio->setChecked(true);
  page.ApplyOptions();
  EXPECT_EQ(Host.Values.OnStartup, 1);
  EXPECT_EQ(Host.Values.AutoLoginDimension, QStringLiteral("Pellis"));
  EXPECT_EQ(Host.Values.AutoLoginUser, QStringLiteral("stored"));
  EXPECT_EQ(Host.Values.AutoLoginPassword, QStringLiteral("storedpass"));

  // With the auto-login radio chosen, all three account fields and the reconnect settings are
  // written from the controls.
  page.AutoLoginRadio->setChecked(true);
  page.ReconnectCheck->setChecked(true);
  page.ReconnectTimesSpin->setValue(12);
  page.ReconnectDelaySpin->setValue(7);
  page.ApplyOptions();
  EXPECT_EQ(Host.Values.OnStartup, 2);
  EXPECT_EQ(Host.Values.AutoLoginDimension, QStringLiteral("Test Dimension"));
  EXPECT_EQ(Host.Values.AutoLoginUser, QStringLiteral("other"));
  EXPECT_EQ(Host.Values.AutoLoginPassword, QStringLiteral("otherpass"));
  EXPECT_TRUE(Host.Values.AutoReconnect);
  EXPECT_EQ(Host.Values.ReconnectTimes, 12);
  EXPECT_EQ(Host.Values.ReconnectDelay, 7);
}

// The account controls follow the auto-login radio alone, and the reconnect controls follow
// ReconnectCheck alone. With default values the page opens with both groups disabled.
TEST_F(OptionPagesTest, ConnectionEnabledStatesFollowTheAccountChoiceAndReconnect) {
  auto& page = Open<TAutoConnectFrame>();
  const std::vector<QWidget*> account = {
      page.UserNameLabel,  page.UserNameCombo,  page.PasswordLabel,         page.PasswordEdit,
      page.DimensionLabel, page.DimensionCombo, page.ManageDimensionsButton};
  const std::vector<QWidget*> reconnect = {page.ReconnectTimesSpin, page.TimesLabel,
                                           page.DelayLabel, page.ReconnectDelaySpin,
                                           page.SecondsLabel};
  // True only when every control matches; an empty list would count as matching.
  const auto all = [](const std::vector<QWidget*>& controls, bool enabled) {
    for (QWidget* control : controls) {
      if (control->isEnabled() != enabled) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(all(account, false));
  EXPECT_TRUE(all(reconnect, false));
  page.AutoLoginRadio->setChecked(true);
  EXPECT_TRUE(all(account, true));
  page.DoNothingRadio->setChecked(true);
  EXPECT_TRUE(all(account, false));
  page.ReconnectCheck->setChecked(true);
  EXPECT_TRUE(all(reconnect, true));
  // The check itself stays enabled, or the reconnect group could never be turned back on.
  EXPECT_TRUE(page.ReconnectCheck->isEnabled());
}

// Stored values outside the reconnect fields' ranges do not survive a load and apply: 2 comes back
// as 10 and 500 as 120.
TEST_F(OptionPagesTest, ConnectionRangesOfTheReconnectFields) {
  Host.Values.ReconnectTimes = 2;
  Host.Values.ReconnectDelay = 500;
  auto& page = Open<TAutoConnectFrame>();
  page.ApplyOptions();
  EXPECT_EQ(Host.Values.ReconnectTimes, 10);
  EXPECT_EQ(Host.Values.ReconnectDelay, 120);
  EXPECT_EQ(page.ReconnectTimesSpin->maximum(), 999);
  EXPECT_EQ(page.ReconnectDelaySpin->minimum(), 1);
}

// Ostvale is selected at index 2. The manage callback deletes the first entry and appends "Home",
// then returns true. After the refill Ostvale sits at index 1 and is still selected, so the
// selection is kept by name, not by index.
TEST_F(OptionPagesTest, ManageDimensionsRefillsOrCreatesTheFirstDimension) {
  auto& page = Open<TAutoConnectFrame>();
  page.DimensionCombo->setCurrentIndex(2); // Ostvale
  Host.OnManageDimensions = [](TDimensionList& list) {
    list.Delete(0);
    list.AddNew(QStringLiteral("Home"), QString(), 7200, QStringLiteral("127.0.0.1"));
    return true;
  };
  page.ManageDimensionsClick();
  EXPECT_EQ(Items(page.DimensionCombo),
            (QStringList{"Pellis", "Ostvale", "Test Dimension", "Home"}));
  EXPECT_EQ(page.DimensionCombo->currentText(), QStringLiteral("Ostvale"));

  // With no dimension at all a new one is asked for, added and selected.
  Host.DimensionList.Clear();
  page.ManageDimensionsClick(); // cancelled
  EXPECT_EQ(Host.DimensionList.Count(), 0);
  // A new dimension is queued. The combo is cleared so that "Fresh" can only appear through the
  // refill after it is added.
  Host.NewDimensions.push_back(std::make_unique<TDimensionInfo>(QStringLiteral("Fresh"), QString(),
                                                                7300, QStringLiteral("127.0.0.1")));
  page.DimensionCombo->clear();
  page.ManageDimensionsClick();
  ASSERT_EQ(Host.DimensionList.Count(), 1);
  EXPECT_EQ(Host.DimensionList.Get(0)->Name, QStringLiteral("Fresh"));
  EXPECT_EQ(page.DimensionCombo->currentText(), QStringLiteral("Fresh"));
  // One manager call, then two new-dimension requests, the first of them cancelled.
  EXPECT_EQ(Host.Calls, (QStringList{"ManageDimensions", "NewDimension", "NewDimension"}));
}

// With no dimension to choose from, applying an auto-login setup stores an empty start-up
// dimension rather than keeping the stale "Gone".
TEST_F(OptionPagesTest, ConnectionWithoutAnyDimensionStoresNoStartupDimension) {
  Host.DimensionList.Clear();
  Host.Values.AutoLoginDimension = QStringLiteral("Gone");
  auto& page = Open<TAutoConnectFrame>();
  page.AutoLoginRadio->setChecked(true);
  page.ApplyOptions();
  EXPECT_EQ(Host.Values.AutoLoginDimension, QString());
}

// ------------------------------------------------------------ SOCKS Proxy

TEST_F(OptionPagesTest, SocksLoadsFromAndAppliesToTheEngineAsTyped) {
  // The settings fields are, in order: proxy enabled, version 5, host, port, user and password, as
  // the checks below confirm.
  Host.Proxy = {true,
                true,
                QStringLiteral("127.0.0.1"),
                QStringLiteral("1080"),
                QStringLiteral("user"),
                QStringLiteral("pass")};
  auto& page = Open<TSOCKSFrame>();
  EXPECT_TRUE(page.EnableCheck->isChecked());
  EXPECT_TRUE(page.Ver5Radio->isChecked());
  EXPECT_EQ(page.HostEdit->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(page.PortEdit->text(), QStringLiteral("1080"));
  EXPECT_EQ(page.UserEdit->text(), QStringLiteral("user"));
  EXPECT_EQ(page.PassEdit->text(), QStringLiteral("pass"));
  EXPECT_EQ(page.PassEdit->echoMode(), QLineEdit::Password);

  page.Ver4Radio->setChecked(true);
  // The port is handed on exactly as typed, spaces and letter included; the page neither trims nor
  // checks it.
  page.PortEdit->setText(QStringLiteral(" 10x80 "));
  page.ApplyOptions();
  EXPECT_EQ(Host.Proxy,
            (TProxySettings{true, false, QStringLiteral("127.0.0.1"), QStringLiteral(" 10x80 "),
                            QStringLiteral("user"), QStringLiteral("pass")}));
  // Applying hands the settings to the host once, through ApplyProxy, and makes no other call.
  EXPECT_EQ(Host.Calls, QStringList{"ApplyProxy"});
}

// Defaults are proxy off with version 4. The host, port and version controls follow EnableCheck,
// while the user and password controls follow the version radio alone.
TEST_F(OptionPagesTest, SocksEnabledStates) {
  auto& page = Open<TSOCKSFrame>();
  EXPECT_FALSE(page.Ver5Radio->isEnabled());
  EXPECT_FALSE(page.HostEdit->isEnabled());
  EXPECT_FALSE(page.PortLabel->isEnabled());
  EXPECT_FALSE(page.UserEdit->isEnabled()) << "Ver 4 is selected";
  page.EnableCheck->setChecked(true);
  EXPECT_TRUE(page.Ver4Radio->isEnabled());
  EXPECT_TRUE(page.HostLabel->isEnabled());
  EXPECT_TRUE(page.PortEdit->isEnabled());
  // Enabling the proxy does not enable the password while version 4 is selected.
  EXPECT_FALSE(page.PassEdit->isEnabled());
  page.Ver5Radio->setChecked(true);
  EXPECT_TRUE(page.UserLabel->isEnabled());
  EXPECT_TRUE(page.PassEdit->isEnabled());
  // The authentication fields follow the version alone.
  page.EnableCheck->setChecked(false);
  EXPECT_FALSE(page.HostEdit->isEnabled());
  EXPECT_TRUE(page.UserEdit->isEnabled());
  EXPECT_TRUE(page.PassLabel->isEnabled());
}

// ---------------------------------------------------------------- Logging

TEST_F(OptionPagesTest, LoggingMapsItsFieldsAndSwitchesLoggingWithTheNewValues) {
  // Group, private-group and system logging keep their defaults, which show as checked rows. The
  // rows always come in the fixed order the expected list gives.
  Host.Values.Logging = false;
  Host.Values.TimestampLogging = false;
  Host.Values.LoggingFolder = QStringLiteral("/old/");
  Host.Values.LogPrivate = false;
  Host.Values.LogError = false;
  auto& page = Open<TLoggingFrame>();
  EXPECT_FALSE(page.EnableLoggingCheck->isChecked());
  EXPECT_FALSE(page.TimestampLogsCheck->isChecked());
  EXPECT_EQ(page.LogFolderEdit->text(), QStringLiteral("/old/"));
  ASSERT_EQ(page.LogList->count(), 5);
  QStringList rows;
  for (int i = 0; i < page.LogList->count(); ++i) {
    // Each row becomes its text plus "+" for checked or "-" for unchecked, so order and state are
    // compared together.
    rows << page.LogList->item(i)->text() +
                (page.LogList->item(i)->checkState() == Qt::Checked ? "+" : "-");
  }
  EXPECT_EQ(rows, (QStringList{"Group Messages+", "Private Messages-", "Private Group Messages+",
                               "System Messages+", "Error Messages-"}));

  page.EnableLoggingCheck->setChecked(true);
  page.LogFolderEdit->setText(QStringLiteral("/new/"));
  // Rows are addressed by the page's row constants, not by list index.
  page.SetRowChecked(TLoggingFrame::lrGroup, false);
  page.SetRowChecked(TLoggingFrame::lrError, true);
  page.ApplyOptions();
  // A single SetLogging call carries the new Logging value as its argument.
  ASSERT_EQ(Host.Calls, QStringList{"SetLogging(1)"});
  // Logging starts with the folder and files chosen on the page.
  const TSettings& atCall = Host.SettingsAtCall[0];
  EXPECT_TRUE(atCall.Logging);
  EXPECT_EQ(atCall.LoggingFolder, QStringLiteral("/new/"));
  EXPECT_FALSE(atCall.LogGroup);
  EXPECT_FALSE(atCall.LogPrivate);
  EXPECT_TRUE(atCall.LogError);
  // The timestamp setting was not touched, so it is written back unchanged.
  EXPECT_FALSE(atCall.TimestampLogging);
}

// Each dependent control is toggled on its own and the check is reset after each one, so every
// control is tested from the disabled state.
TEST_F(OptionPagesTest, LoggingEnabledStatesAndFolderBrowser) {
  auto& page = Open<TLoggingFrame>();
  for (QWidget* control : std::initializer_list<QWidget*>{
           page.TimestampLogsCheck, page.LogFolderLabel, page.LogFolderEdit, page.BrowseButton,
           page.LogFollowingLabel, page.LogList}) {
    EXPECT_FALSE(control->isEnabled());
    page.EnableLoggingCheck->setChecked(true);
    EXPECT_TRUE(control->isEnabled());
    page.EnableLoggingCheck->setChecked(false);
  }
  // The master check stays enabled so logging can be turned on again.
  EXPECT_TRUE(page.EnableLoggingCheck->isEnabled());

  // The first browse finds the Folders queue empty and is cancelled, which leaves the typed text.
  page.LogFolderEdit->setText(QStringLiteral("typed"));
  page.BrowseClick(); // cancelled
  EXPECT_EQ(page.LogFolderEdit->text(), QStringLiteral("typed"));
  Host.Folders.push_back(QStringLiteral("/chosen/"));
  page.BrowseClick();
  EXPECT_EQ(page.LogFolderEdit->text(), QStringLiteral("/chosen/"));
  // Each request is "prompt|starting folder". Both start from "typed" because the cancelled browse
  // left the edit unchanged.
  EXPECT_EQ(Host.FolderRequests,
            (QStringList{"Select your Tessra logging directory below:|typed",
                         "Select your Tessra logging directory below:|typed"}));
}

// ----------------------------------------------------------- Away Options

TEST_F(OptionPagesTest, AwayMapsItsFieldsThenUpdatesTheTimer) {
  // AutoAway is off, so the idle and message controls open disabled.
  Host.Values.AwayLogging = false;
  Host.Values.AwayAutoCancel = true;
  Host.Values.AutoAway = false;
  Host.Values.AutoAwayIdle = 0; // out of range in the store
  Host.Values.AutoAwayMessage = QStringLiteral("gone");
  auto& page = Open<TAwayOptionsFrame>();
  EXPECT_FALSE(page.LogPrivateCheck->isChecked());
  EXPECT_TRUE(page.CancelOnActivityCheck->isChecked());
  // The stored 0 is shown as 1 because the spin box limits values to its range.
  EXPECT_EQ(page.IdleSpin->value(), 1);
  EXPECT_EQ(page.MessageEdit->text(), QStringLiteral("gone"));
  EXPECT_FALSE(page.IdleSpin->isEnabled());
  EXPECT_FALSE(page.MessageLabel->isEnabled());

  page.AutoAwayCheck->setChecked(true);
  EXPECT_TRUE(page.IdleLabel->isEnabled());
  EXPECT_TRUE(page.IdleSpin->isEnabled());
  EXPECT_TRUE(page.MinutesLabel->isEnabled());
  EXPECT_TRUE(page.MessageEdit->isEnabled());
  page.IdleSpin->setValue(15);
  page.MessageEdit->setText(QStringLiteral("brb"));
  page.ApplyOptions();
  // Exactly one UpdateAwayTimer call is made. The snapshot taken at that call shows that the page
  // wrote its values before calling.
  ASSERT_EQ(Host.Calls, QStringList{"UpdateAwayTimer"});
  const TSettings& atCall = Host.SettingsAtCall[0];
  EXPECT_TRUE(atCall.AutoAway);
  EXPECT_EQ(atCall.AutoAwayIdle, 15);
  EXPECT_EQ(atCall.AutoAwayMessage, QStringLiteral("brb"));
  EXPECT_FALSE(atCall.AwayLogging);
  EXPECT_TRUE(atCall.AwayAutoCancel);
  EXPECT_EQ(page.IdleSpin->maximum(), 999);
}

// ---------------------------------------------------------- Veyra Options

TEST_F(OptionPagesTest, VeyraMapsItsFields) {
  // IgnoreMode 7 selects the one-for-all radio and is written back as 1. The account and character
  // radio writes 0.
  Host.Values.VeyraDirectory = QStringLiteral("/game/");
  Host.Values.PlaySounds = false;
  Host.Values.IgnoreList = true;
  Host.Values.IgnoreMode = 7;
  Host.Values.IgnoreAllFolder = QStringLiteral("/shared/");
  auto& page = Open<TVeyraFrame>();
  EXPECT_EQ(page.FolderEdit->text(), QStringLiteral("/game/"));
  EXPECT_FALSE(page.PlaySoundsCheck->isChecked());
  EXPECT_TRUE(page.ckbxIgnorelist->isChecked());
  EXPECT_TRUE(page.rbOneForAllIgnore->isChecked());
  EXPECT_EQ(page.edtIgnorelist->text(), QStringLiteral("/shared/"));
  page.ApplyOptions();
  EXPECT_EQ(Host.Values.IgnoreMode, 1);

  page.rbAcctCharIgnore->setChecked(true);
  page.FolderEdit->setText(QStringLiteral("/other/"));
  page.PlaySoundsCheck->setChecked(true);
  page.ApplyOptions();
  EXPECT_EQ(Host.Values.IgnoreMode, 0);
  EXPECT_EQ(Host.Values.VeyraDirectory, QStringLiteral("/other/"));
  EXPECT_TRUE(Host.Values.PlaySounds);
  // Applying this page calls nothing on the host.
  EXPECT_TRUE(Host.Calls.isEmpty());
}

// The ignore radios follow the ignore-list check. The ignore file controls need the check and the
// one-for-all radio together.
TEST_F(OptionPagesTest, VeyraEnabledStatesTable) {
  auto& page = Open<TVeyraFrame>();
  struct TCase {
    bool IgnoreList, OneForAll;
    bool RadiosEnabled, FileEnabled;
  } cases[] = {{false, false, false, false},
               {false, true, false, false},
               {true, false, true, false},
               {true, true, true, true}};
  for (const TCase& c : cases) {
    (c.OneForAll ? page.rbOneForAllIgnore : page.rbAcctCharIgnore)->setChecked(true);
    page.ckbxIgnorelist->setChecked(c.IgnoreList);
    // The row index comes from pointer arithmetic on the case array and is printed with each
    // failure.
    const int row = static_cast<int>(&c - cases);
    EXPECT_EQ(page.rbAcctCharIgnore->isEnabled(), c.RadiosEnabled) << row;
    EXPECT_EQ(page.rbOneForAllIgnore->isEnabled(), c.RadiosEnabled) << row;
    EXPECT_EQ(page.lblIgnorelist->isEnabled(), c.FileEnabled) << row;
    EXPECT_EQ(page.edtIgnorelist->isEnabled(), c.FileEnabled) << row;
    EXPECT_EQ(page.spdbtnIgnorelist->isEnabled(), c.FileEnabled) << row;
  }

  // The ignore-list browse button fills only the ignore-list edit; the game folder edit keeps its
  // loaded value. The request starts from that edit's text, which is empty here.
  Host.Folders.push_back(QStringLiteral("/ignore/"));
  page.spdbtnIgnorelist->click();
  EXPECT_EQ(page.edtIgnorelist->text(), QStringLiteral("/ignore/"));
  EXPECT_EQ(page.FolderEdit->text(), Host.Values.VeyraDirectory);
  EXPECT_EQ(Host.FolderRequests, QStringList{"Select your Veyra directory below:|"});
}

// --------------------------------------------------------- Fonts & Colors

TEST_F(OptionPagesTest, FontsShowEachControlsFontAndBackgroundAndApplyTheChosenOnes) {
  // Each row's box shows "<size> pt. <name>" (11 and Courier give "11 pt. Courier"). The box
  // background is the control colour and its text colour is the font colour.
  Host.Values.OutputMemoFont.Name = QStringLiteral("Courier");
  Host.Values.OutputMemoFont.Size = 11;
  Host.Values.OutputMemoFont.Color = RgbColorCode(0, 128, 0);
  Host.Values.OutputMemoColor = RgbColorCode(0, 0, 0);
  auto& page = Open<TFontsFrame>();
  const auto& chat = page.Row(TFontsFrame::frChat);
  EXPECT_EQ(chat.Label->text(), QStringLiteral("Chat Window:"));
  EXPECT_EQ(chat.Box->text(), QStringLiteral("11 pt. Courier"));
  EXPECT_TRUE(chat.Box->isReadOnly());
  EXPECT_EQ(chat.Box->palette().color(QPalette::Base), QColor(0, 0, 0));
  EXPECT_EQ(chat.Box->palette().color(QPalette::Text), QColor(0, 128, 0));
  EXPECT_EQ(chat.Box->font().pointSize(), 11);
  const auto& friends = page.Row(TFontsFrame::frFriends);
  // Rows with default values show 8 pt. Tahoma, and the window colour code is shown as the host
  // palette's Base colour.
  EXPECT_EQ(friends.Box->text(), QStringLiteral("8 pt. Tahoma"));
  EXPECT_EQ(friends.Box->palette().color(QPalette::Base),
            Host.Palette().color(QPalette::Base)); // the system window colour

  // The chosen font starts as a copy of the current input font, so only name, size and bold
  // differ.
  TFontSettings chosen = Host.Values.InputEditFont;
  chosen.Name = QStringLiteral("Verdana");
  chosen.Size = 14;
  chosen.Bold = true;
  Host.Fonts.push_back(chosen);
  page.Row(TFontsFrame::frInput).FontButton->click();
  // The font dialog opens on the stored input font.
  EXPECT_EQ(Host.FontStarts.at(0), Host.Values.InputEditFont);
  EXPECT_EQ(page.Row(TFontsFrame::frInput).Box->text(), QStringLiteral("14 pt. Verdana"));
  Host.Colors.push_back(QColor(255, 255, 224));
  page.Row(TFontsFrame::frInput).ColorButton->click();
  EXPECT_EQ(page.Row(TFontsFrame::frInput).Box->palette().color(QPalette::Base),
            QColor(255, 255, 224));
  // No colour is queued, so this dialog is cancelled and the groups row keeps its colour.
  page.Row(TFontsFrame::frGroups).ColorButton->click(); // cancelled

  page.ApplyOptions();
  EXPECT_EQ(Host.Calls, QStringList{"ApplyFonts"});
  EXPECT_EQ(Host.Values.InputEditFont, chosen);
  EXPECT_EQ(Host.Values.InputEditColor, RgbColorCode(255, 255, 224));
  // After a cancelled dialog the stored symbolic colour code is kept, not the palette colour it
  // was shown as.
  EXPECT_EQ(Host.Values.GroupsTreeViewColor, kColorWindow) << "the system colour code stays";
  EXPECT_EQ(Host.Values.OutputMemoFont.Name, QStringLiteral("Courier"));
}

// ------------------------------------------------------------ Chat Window

TEST_F(OptionPagesTest, ChatWindowItemDatabaseTable) {
  // Each stored value is expected to be matched case-insensitively against "tarvik". Anything
  // else, including an empty string, selects VeyraDB at index 0. Both values are written back in
  // lower case.
  struct TCase {
    const char* Stored;
    int Shown;
    const char* Applied;
  } cases[] = {{"tarvik", 1, "tarvik"},   {"TARVIK", 1, "tarvik"},   {"TaRvIk", 1, "tarvik"},
               {"veyradb", 0, "veyradb"}, {"VeyraDB", 0, "veyradb"}, {"other", 0, "veyradb"},
               {"", 0, "veyradb"}};
  for (const TCase& c : cases) {
    Host.Values.ItemDb = QString::fromLatin1(c.Stored);
    auto& page = Open<TChatWindowFrame>();
    EXPECT_EQ(Items(page.ItemDbCombo), (QStringList{"VeyraDB", "Tarvik"}));
    EXPECT_EQ(page.ItemDbCombo->currentIndex(), c.Shown) << c.Stored;
    page.ApplyOptions();
    EXPECT_EQ(Host.Values.ItemDb, QString::fromLatin1(c.Applied)) << c.Stored;
  }
}

// The timestamp colour is shown as the text colour of the format edit.
TEST_F(OptionPagesTest, ChatWindowTimestampColourIsShownAndApplied) {
  Host.Values.TimestampColor = RgbColorCode(0x80, 0x80, 0x80);
  auto& page = Open<TChatWindowFrame>();
  EXPECT_EQ(page.TimestampFormatEdit->palette().color(QPalette::Text), QColor(0x80, 0x80, 0x80));

  Host.Colors.push_back(QColor(0xFF, 0x00, 0x80));
  page.TimestampColorButton->click();
  EXPECT_EQ(page.TimestampFormatEdit->palette().color(QPalette::Text), QColor(0xFF, 0x00, 0x80));
  // The Colors queue is empty, so this second dialog is cancelled.
  page.TimestampColorButton->click(); // cancelled: the colour stays
  // The dialog opens on the window text colour first, then on the last colour chosen.
  ASSERT_EQ(Host.ColorStarts.size(), 2u);
  EXPECT_EQ(Host.ColorStarts[0], Host.Palette().color(QPalette::WindowText));
  EXPECT_EQ(Host.ColorStarts[1], QColor(0xFF, 0x00, 0x80));

  page.ApplyOptions();
  // The colour is stored as an RGB code: 0xFF, 0x00, 0x80 goes in as RgbColorCode(0xFF, 0x00,
  // 0x80).
  EXPECT_EQ(Host.Values.TimestampColor, RgbColorCode(0xFF, 0x00, 0x80));
  EXPECT_EQ(Host.Calls, QStringList{"ApplyChatWindow"});
}

// Loading and applying without any edits has to give back every field unchanged, including the
// symbolic timestamp colour.
TEST_F(OptionPagesTest, ChatWindowMapsItsFieldsAndEnablesTheStampFields) {
  TSettings& s = Host.Values;
  s.ParseEmoticons = false;
  s.ParseUrls = false;
  s.LinkNames = false;
  s.LinkGroups = true;
  s.SmoothScrolling = true;
  s.TimestampChat = false;
  s.TimestampFormat = QStringLiteral("hh:nn:ss");
  s.TimestampIndent = false;
  s.LineSpacing = 3;
  s.NewSignMessages = true;
  s.ItemQl = false;
  // A symbolic colour code has to come back as the same code, not as the colour it resolved to.
  s.TimestampColor = kColorWindowText;
  // A copy taken before the page loads, used as the reference for the unedited apply.
  const TSettings loaded = s;
  auto& page = Open<TChatWindowFrame>();
  EXPECT_EQ(page.TimestampFormatEdit->text(), QStringLiteral("hh:nn:ss"));
  EXPECT_EQ(page.LineSpacingSpin->value(), 3);
  // Each timestamp control is enabled only while the timestamp check is on, and is reset after
  // each control.
  for (QWidget* control :
       std::initializer_list<QWidget*>{page.TimestampFormatLabel, page.TimestampFormatEdit,
                                       page.TimestampColorButton, page.TimestampIndentCheck}) {
    EXPECT_FALSE(control->isEnabled());
    page.TimestampChatCheck->setChecked(true);
    EXPECT_TRUE(control->isEnabled());
    page.TimestampChatCheck->setChecked(false);
  }
  page.ApplyOptions();
  EXPECT_EQ(s, loaded) << "every field goes back as it came";

  // Edits made after the first apply are written by a second apply on the same page.
  page.LinkNamesCheck->setChecked(true);
  page.SmoothScrollingCheck->setChecked(false);
  page.LineSpacingSpin->setValue(9);
  page.ApplyOptions();
  EXPECT_TRUE(s.LinkNames);
  EXPECT_FALSE(s.SmoothScrolling);
  EXPECT_EQ(s.LineSpacing, 9);
}

} // namespace
} // namespace tessra
