/*
 * Builds and runs the login dialog. It has an editable account box filled from the saved logins, a
 * password box that is refilled from those logins on each account change, a remember checkbox, a
 * greyed label saying where passwords are kept, and a dimension box rebuilt from the engine's
 * list. Edits in the account box drive UserNameChanged, which also refreshes the place label, and
 * the keeper's Changed signal drives PasswordsChanged in the same way. The manage button edits the
 * dimension list in place and then rebuilds the box. The caller reads the chosen values through
 * the getters after exec returns.
 */
#include "settings/LoginForm.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/BytesText.h"
#include "keyring/PasswordKeeper.h"
#include "settings/EnterIsOk.h"
#include "settings/LoginManager.h"
#include "settings/ServerForm.h"
#include "settings/ServersForm.h"

namespace tessra {

TLoginForm::TLoginForm(QWidget* parent, const TLoginArray& logins, TDimensionList& dimensions,
                       TDimensionInfo*& current, const QString& lastUser,
                       const QString& lastDimension, TPrompt& prompt,
                       const TPasswordKeeper* passwords)
    : QDialog(parent), Logins(logins), DimensionList(dimensions), Current(current), Prompt(prompt),
      Passwords(passwords) {
  setWindowTitle(QStringLiteral("Tessra+ Login"));
  auto* intro = new QLabel(QStringLiteral("User authentication is required to chat on Veyra.  "
                                          "Please select a dimension, enter your username and "
                                          "corresponding password below."),
                           this);
  intro->setWordWrap(true);

  UserNames = new QComboBox(this);
  UserNames->setEditable(true);
  // NoInsert keeps typed names out of the list, so the entries stay exactly the saved accounts.
  UserNames->setInsertPolicy(QComboBox::NoInsert);
  // Case-insensitive completion agrees with the login array, which matches account names
  // regardless of case.
  UserNames->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  QStringList accounts = logins.Accounts();
  // Sorted for display only; the array keeps its own order.
  accounts.sort(Qt::CaseInsensitive);
  UserNames->addItems(accounts);

  PasswordBox = new QLineEdit(this);
  PasswordBox->setEchoMode(QLineEdit::Password);
  PasswordBox->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  Remember = new QCheckBox(QStringLiteral("Remember password"), this);
  PlaceLabel = new QLabel(this);
  PlaceLabel->setEnabled(false);

  Dimensions = new QComboBox(this);
  Dimensions->setEditable(false);
  ManageBtn = new QToolButton(this);
  ManageBtn->setText(QStringLiteral("..."));
  ManageBtn->setToolTip(QStringLiteral("Manage Dimensions"));

  auto* userLabel = new QLabel(QStringLiteral("&Username:"), this);
  userLabel->setBuddy(UserNames);
  auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
  passwordLabel->setBuddy(PasswordBox);
  auto* dimensionLabel = new QLabel(QStringLiteral("&Dimension:"), this);
  dimensionLabel->setBuddy(Dimensions);

  auto* grid = new QGridLayout;
  grid->addWidget(userLabel, 0, 0);
  grid->addWidget(UserNames, 0, 1, 1, 2);
  grid->addWidget(passwordLabel, 1, 0);
  grid->addWidget(PasswordBox, 1, 1, 1, 2);
  grid->addWidget(Remember, 2, 1, 1, 2);
  grid->addWidget(PlaceLabel, 3, 1, 1, 2);
  grid->addWidget(dimensionLabel, 4, 0);
  grid->addWidget(Dimensions, 4, 1);
  grid->addWidget(ManageBtn, 4, 2);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  OkBtn = buttons->button(QDialogButtonBox::Ok);
  OkBtn->setText(QStringLiteral("OK"));
  OkBtn->setDefault(true);
  new TEnterIsOk(*UserNames, *OkBtn, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  // accept is the override below, so OK goes through the dimension check before closing.
  connect(buttons, &QDialogButtonBox::accepted, this, &TLoginForm::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TLoginForm::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addLayout(grid);
  layout->addWidget(buttons);

  connect(UserNames, &QComboBox::currentTextChanged, this, &TLoginForm::UserNameChanged);
  connect(ManageBtn, &QToolButton::clicked, this, &TLoginForm::ManageDimensionsClick);
  // Without a keeper there is no signal to follow, and the place label always shows the
  // settings-file text.
  if (Passwords != nullptr) {
    connect(Passwords, &TPasswordKeeper::Changed, this, &TLoginForm::PasswordsChanged);
  }

  // Clearing the index first means the edit text that follows selects no list entry of its own
  // accord.
  UserNames->setCurrentIndex(-1);
  UserNames->setEditText(lastUser);
  // Called directly because an empty lastUser changes no text and raises no signal, yet the
  // password box and label still need filling.
  UserNameChanged(lastUser);
  FillDimensions(lastDimension);
  // With a remembered user the cursor goes straight to the password.
  if (lastUser.isEmpty()) {
    UserNames->setFocus();
  } else {
    PasswordBox->setFocus();
  }
}

QString TLoginForm::UserName() const {
  return UserNames->currentText();
}
QString TLoginForm::Password() const {
  return PasswordBox->text();
}
bool TLoginForm::RememberPassword() const {
  return Remember->isChecked();
}

// Guards against index -1, which means an empty box, and against an index past the end of the
// list.
TDimensionInfo* TLoginForm::SelectedDimension() const {
  const int index = Dimensions->currentIndex();
  return index >= 0 && index < DimensionList.Count() ? DimensionList.Get(index) : nullptr;
}

// Runs on every keystroke in the account box. A partial or unknown name gives an empty password,
// so the box is cleared and the checkbox unticked. For example, typing "bo" on the way to "bob"
// empties the box until the full saved name matches.
void TLoginForm::UserNameChanged(const QString& text) {
  const TBytes password = Logins.GetLoginPassword(text);
  PasswordBox->setText(Utf8Text(password));
  Remember->setChecked(!password.empty());
  ShowPasswordPlace();
}

// A saved password read from the keyring after the dialog opened fills the box, unless the
// user has typed into it meanwhile.
void TLoginForm::PasswordsChanged() {
  // isModified turns true once the user edits the box, so a late keyring answer never overwrites
  // typed text. The refill happens only when the array now holds a password for the shown account.
  if (!PasswordBox->isModified() && PasswordBox->text().isEmpty() &&
      !Logins.GetLoginPassword(UserName()).empty()) {
    UserNameChanged(UserName());
  } else {
    ShowPasswordPlace();
  }
}

void TLoginForm::ShowPasswordPlace() {
  // With no keeper, no vault or an unreachable keyring, passwords stay in the settings file;
  // otherwise the text depends on whether this account's read is still running.
  if (Passwords == nullptr || !Passwords->HasVault() ||
      Passwords->Reach() == TPasswordKeeper::TReach::kUnreachable) {
    PlaceLabel->setText(QStringLiteral("Password kept in the settings file (no keyring found)"));
    return;
  }
  const QStringList accounts = Logins.Accounts();
  // The slot is built from the saved spelling of the account, which is the name the reads were
  // started with. For example, typed "BOB" finds saved "Bob", giving slot Logins\Bob.
  const auto saved = std::find_if(accounts.begin(), accounts.end(), [this](const QString& name) {
    return name.compare(UserName(), Qt::CaseInsensitive) == 0;
  });
  // An account that is not saved has no read in progress, so it falls through to the keyring text.
  if (saved != accounts.end() && Passwords->Reading(LoginPasswordSlot(*saved))) {
    PlaceLabel->setText(QStringLiteral("Reading the password from the system keyring..."));
    return;
  }
  PlaceLabel->setText(QStringLiteral("Password kept in the system keyring"));
}

// The entries mirror the list one to one, so an entry's index is its
// dimension's index: nothing here can outlive a change of the list.
void TLoginForm::FillDimensions(const QString& selectName) {
  // clear drops the selection; it is chosen afresh after the refill.
  Dimensions->clear();
  for (int i = 0; i < DimensionList.Count(); ++i) {
    Dimensions->addItem(DimensionList.Get(i)->Name);
  }
  const int index = DimensionList.IndexOfName(selectName);
  // An unknown name falls back to the first entry. An empty list leaves nothing selected, which
  // accept then refuses.
  Dimensions->setCurrentIndex(index >= 0 ? index : (DimensionList.Count() > 0 ? 0 : -1));
}

void TLoginForm::ManageDimensionsClick() {
  // With no dimension at all, the manager dialog is skipped and the new-dimension dialog opens
  // directly, with no names to clash against.
  if (DimensionList.Count() == 0) {
    std::unique_ptr<TDimensionInfo> dimension = TServerForm::NewDimension(this, Prompt, {});
    if (dimension) {
      const QString name = dimension->Name;
      DimensionList.Add(std::move(dimension));
      FillDimensions(name);
    }
    return;
  }
  // The shown name is captured before the dialog, because entries may be renamed or removed there;
  // it is reselected afterwards if it still exists.
  const QString shown = Dimensions->currentText();
  if (TServersForm::ManageDimensions(this, DimensionList, Current, Prompt)) {
    FillDimensions(shown);
  }
}

void TLoginForm::accept() {
  // Connecting needs somewhere to connect to; everything else is the server's to judge.
  if (SelectedDimension() == nullptr) {
    Prompt.Error(this, QStringLiteral("Please add a Dimension to connect to."));
    return;
  }
  QDialog::accept();
}

} // namespace tessra
