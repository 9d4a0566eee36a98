/*
 * Builds the connection options page, which has two parts: a start-up choice with an account
 * section (user, password, dimension), and the reconnect-on-disconnect controls. LoadOptions fills
 * the controls from the host's settings, saved logins and dimension list. ApplyOptions writes them
 * back, and it writes the account fields only when auto-login is chosen. UpdateEnabledStates runs
 * on every radio or checkbox toggle and enables each section only while its choice is active. A
 * keyring read still pending at load time fills the password box later through PasswordArrived,
 * and the manage button refills the dimension list after the host changes it.
 */
#include "settings/AutoConnectFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/BytesText.h"
#include "keyring/PasswordKeeper.h"
#include "settings/OptionsHost.h"

namespace tessra {

TAutoConnectFrame::TAutoConnectFrame(TOptionsHost& host, QWidget* parent)
    : TOptionBaseFrame(host, parent) {
  setObjectName(QStringLiteral("AutoConnectFrame"));
  DoNothingRadio = new QRadioButton(QStringLiteral("Do Nothing"), this);
  LoginDialogRadio = new QRadioButton(QStringLiteral("Display Login Dialog"), this);
  AutoLoginRadio = new QRadioButton(QStringLiteral("Login on With the Following Account"), this);
  UserNameCombo = new QComboBox(this);
  UserNameCombo->setEditable(true);
  // With NoInsert, a typed name that is not in the list is not added to it, but it is still what
  // currentText returns and what ApplyOptions stores.
  UserNameCombo->setInsertPolicy(QComboBox::NoInsert);
  UserNameLabel = new QLabel(QStringLiteral("&Username:"), this);
  UserNameLabel->setBuddy(UserNameCombo);
  PasswordEdit = new QLineEdit(this);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  PasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  PasswordLabel = new QLabel(QStringLiteral("&Password:"), this);
  PasswordLabel->setBuddy(PasswordEdit);
  DimensionCombo = new QComboBox(this);
  DimensionLabel = new QLabel(QStringLiteral("&Dimension:"), this);
  DimensionLabel->setBuddy(DimensionCombo);
  ManageDimensionsButton = new QToolButton(this);
  ManageDimensionsButton->setText(QStringLiteral("..."));
  ManageDimensionsButton->setToolTip(QStringLiteral("Manage Dimensions"));

  ReconnectCheck = new QCheckBox(QStringLiteral("Attempt to Reconnect:"), this);
  ReconnectTimesSpin = SpinEdit(10, 999);
  TimesLabel = new QLabel(QStringLiteral("Times"), this);
  DelayLabel = new QLabel(QStringLiteral("Delay:"), this);
  ReconnectDelaySpin = SpinEdit(1, 120);
  DelayLabel->setBuddy(ReconnectDelaySpin);
  SecondsLabel = new QLabel(QStringLiteral("Seconds"), this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading(QStringLiteral("On Startup")));
  auto* startup = new QGridLayout;
  startup->setContentsMargins(12, 0, 0, 0);
  startup->addWidget(DoNothingRadio, 0, 0, 1, 3);
  startup->addWidget(LoginDialogRadio, 1, 0, 1, 3);
  startup->addWidget(AutoLoginRadio, 2, 0, 1, 3);
  startup->addWidget(UserNameLabel, 3, 0);
  startup->addWidget(UserNameCombo, 3, 1, 1, 2);
  startup->addWidget(PasswordLabel, 4, 0);
  startup->addWidget(PasswordEdit, 4, 1, 1, 2);
  startup->addWidget(DimensionLabel, 5, 0);
  startup->addWidget(DimensionCombo, 5, 1);
  startup->addWidget(ManageDimensionsButton, 5, 2);
  startup->setColumnStretch(1, 1);
  layout->addLayout(startup);
  layout->addWidget(Heading(QStringLiteral("On Disconnect")));
  auto* reconnect = new QHBoxLayout;
  reconnect->setContentsMargins(12, 0, 0, 0);
  reconnect->addWidget(ReconnectCheck);
  reconnect->addWidget(ReconnectTimesSpin);
  reconnect->addWidget(TimesLabel);
  reconnect->addStretch(1);
  layout->addLayout(reconnect);
  auto* delay = new QHBoxLayout;
  delay->setContentsMargins(12, 0, 0, 0);
  delay->addWidget(DelayLabel);
  delay->addWidget(ReconnectDelaySpin);
  delay->addWidget(SecondsLabel);
  delay->addStretch(1);
  layout->addLayout(delay);
  layout->addStretch(1);

  for (QRadioButton* radio : {DoNothingRadio, LoginDialogRadio, AutoLoginRadio}) {
    connect(radio, &QRadioButton::toggled, this, [this] { UpdateEnabledStates(); });
  }
  connect(ReconnectCheck, &QCheckBox::toggled, this, [this] { UpdateEnabledStates(); });
  connect(ManageDimensionsButton, &QToolButton::clicked, this, [this] { ManageDimensionsClick(); });
  // Run once here so the page starts consistent before LoadOptions. With no radio checked yet, the
  // account controls start disabled.
  UpdateEnabledStates();
}

// The reconnect checkbox itself is left out of its own group so that it can always be turned back
// on.
void TAutoConnectFrame::UpdateEnabledStates() {
  const bool account = AutoLoginRadio->isChecked();
  for (QWidget* control :
       std::initializer_list<QWidget*>{UserNameLabel, UserNameCombo, PasswordLabel, PasswordEdit,
                                       DimensionLabel, DimensionCombo, ManageDimensionsButton}) {
    control->setEnabled(account);
  }
  const bool reconnect = ReconnectCheck->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{
           ReconnectTimesSpin, TimesLabel, DelayLabel, ReconnectDelaySpin, SecondsLabel}) {
    control->setEnabled(reconnect);
  }
}

void TAutoConnectFrame::FillDimensions() {
  // Read before clear(), which empties currentText. For example, if "Main" was shown and the
  // refreshed list holds "main", MatchFixedString finds it regardless of case and it stays
  // selected. A name that has gone falls back to entry 0, and an empty list gives -1 (no
  // selection).
  const QString shown = DimensionCombo->currentText();
  DimensionCombo->clear();
  const TDimensionList& list = Host.Dimensions();
  for (int i = 0; i < list.Count(); ++i) {
    DimensionCombo->addItem(list.Get(i)->Name);
  }
  const int index = DimensionCombo->findText(shown, Qt::MatchFixedString);
  DimensionCombo->setCurrentIndex(index >= 0 ? index : (DimensionCombo->count() > 0 ? 0 : -1));
}

// An unlisted name with an empty combo changes nothing, and the index stays -1.
void TAutoConnectFrame::SelectDimension(const QString& name) {
  const int index = DimensionCombo->findText(name, Qt::MatchFixedString);
  if (index >= 0) {
    DimensionCombo->setCurrentIndex(index);
  } else if (DimensionCombo->count() > 0) {
    DimensionCombo->setCurrentIndex(0);
  }
}

void TAutoConnectFrame::PasswordArrived() {
  // isModified is set only by user edits, so text set while loading does not count as one. Still,
  // any text already in the box, whether typed or loaded, wins over the value that has just
  // arrived.
  if (PasswordEdit->isModified() || !PasswordEdit->text().isEmpty()) {
    return;
  }
  const TSettings& s = Host.Settings();
  // The stored auto-login password wins over the keyring password for the last user, giving the
  // same result LoadOptions would have given.
  const QString password = s.AutoLoginPassword.isEmpty()
                               ? Utf8Text(Host.Logins().GetLoginPassword(s.LastUser))
                               : s.AutoLoginPassword;
  PasswordEdit->setText(password);
}

void TAutoConnectFrame::LoadOptions() {
  const TSettings& s = Host.Settings();
  const TLoginArray& logins = Host.Logins();
  UserNameCombo->clear();
  UserNameCombo->addItems(logins.Accounts());
  UserNameCombo->setCurrentText(s.LastUser);
  // An empty result, for example while the keyring read is still pending, leaves the box as it is.
  const TBytes password = logins.GetLoginPassword(s.LastUser);
  if (!password.empty()) {
    PasswordEdit->setText(Utf8Text(password));
  }

  // The list must be filled first, because SelectDimension only finds names that are listed.
  FillDimensions();
  SelectDimension(s.LastDimension);

  // 0 means do nothing and 2 means auto-login. Any other value, 1 or one out of range, shows the
  // login dialog.
  if (s.OnStartup == 0) {
    DoNothingRadio->setChecked(true);
  } else if (s.OnStartup == 2) {
    AutoLoginRadio->setChecked(true);
  } else {
    LoginDialogRadio->setChecked(true);
  }

  // This runs after the last-dimension selection and overrides it. An empty or unlisted
  // AutoLoginDimension moves the selection to entry 0.
  SelectDimension(s.AutoLoginDimension);
  // Empty saved auto-login values leave the last-user values set above in place.
  if (!s.AutoLoginUser.isEmpty()) {
    UserNameCombo->setCurrentText(s.AutoLoginUser);
  }
  if (!s.AutoLoginPassword.isEmpty()) {
    PasswordEdit->setText(s.AutoLoginPassword);
  }
  // Changed then calls PasswordArrived, which fills the box only if it is still empty and
  // untouched.
  if (Host.Passwords != nullptr && Host.Passwords->PendingReads() > 0) {
    connect(Host.Passwords, &TPasswordKeeper::Changed, this, [this] { PasswordArrived(); });
  }

  ReconnectCheck->setChecked(s.AutoReconnect);
  ReconnectTimesSpin->setValue(s.ReconnectTimes);
  ReconnectDelaySpin->setValue(s.ReconnectDelay);
  // toggled fires only on an actual change, so loading values equal to the current checks would
  // not update the states without this call.
  UpdateEnabledStates();
}

void TAutoConnectFrame::ManageDimensionsClick() {
  TDimensionList& list = Host.Dimensions();
  // With no dimensions yet, the host is asked for a new one instead of opening the manager. A null
  // result, meaning none was made, changes nothing. A new dimension is added to both the host list
  // and the combo and then selected.
  if (list.Count() == 0) {
    std::unique_ptr<TDimensionInfo> dimension = Host.NewDimension(this);
    if (dimension) {
      const QString name = dimension->Name;
      list.Add(std::move(dimension));
      DimensionCombo->addItem(name);
      DimensionCombo->setCurrentIndex(DimensionCombo->count() - 1);
    }
  } else if (Host.ManageDimensions(this)) {
    FillDimensions();
  }
}

void TAutoConnectFrame::ApplyOptions() {
  TSettings& s = Host.Settings();
  if (DoNothingRadio->isChecked()) {
    s.OnStartup = 0;
  } else if (AutoLoginRadio->isChecked()) {
    s.OnStartup = 2;
  } else {
    s.OnStartup = 1;
  }
  // When another start-up choice is made, the previously saved account values are kept unchanged.
  if (AutoLoginRadio->isChecked()) {
    // The entries are the dimensions' names; with no dimension at all there is
    // none to log in to.
    s.AutoLoginDimension =
        DimensionCombo->currentIndex() >= 0 ? DimensionCombo->currentText() : QString();
    s.AutoLoginUser = UserNameCombo->currentText();
    s.AutoLoginPassword = PasswordEdit->text();
  }
  s.AutoReconnect = ReconnectCheck->isChecked();
  // interpretText commits text typed into a spin box but not yet taken in, so that value() returns
  // it. For example, "50" typed just before Ok is saved as 50.
  ReconnectTimesSpin->interpretText();
  ReconnectDelaySpin->interpretText();
  s.ReconnectTimes = ReconnectTimesSpin->value();
  s.ReconnectDelay = ReconnectDelaySpin->value();
}

} // namespace tessra
