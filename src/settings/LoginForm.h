#pragma once

#include <QDialog>

#include "engine/DimensionList.h"
#include "settings/LoginArray.h"
#include "settings/Prompt.h"

namespace tessra {
class TPasswordKeeper;
}

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tessra {

// "Tessra+ Login": account, password, "Remember password" and the dimension to
// connect to, with a button to manage the dimensions. It edits the engine's
// dimension list in place (through the dimensions dialog) and keeps current,
// the engine's chosen dimension, pointing at a live entry. With passwords it says
// where the password is kept, and fills in a saved password that arrives from the
// keyring after the dialog opened.
class TLoginForm : public QDialog {
public:
  TLoginForm(QWidget* parent, const TLoginArray& logins, TDimensionList& dimensions,
             TDimensionInfo*& current, const QString& lastUser, const QString& lastDimension,
             TPrompt& prompt, const TPasswordKeeper* passwords = nullptr);

  QString UserName() const;
  QString Password() const;
  bool RememberPassword() const;
  // The dimension of the selected entry; nullptr when the list is empty.
  TDimensionInfo* SelectedDimension() const;

  void ManageDimensionsClick();

  QComboBox* UserNameBox() const { return UserNames; }
  QLineEdit* PasswordEdit() const { return PasswordBox; }
  QCheckBox* RememberBox() const { return Remember; }
  QLabel* PasswordPlaceLabel() const { return PlaceLabel; }
  QComboBox* DimensionBox() const { return Dimensions; }
  QToolButton* ManageButton() const { return ManageBtn; }
  QPushButton* OkButton() const { return OkBtn; }

  void accept() override;

private:
  void UserNameChanged(const QString& text);
  void PasswordsChanged();
  void ShowPasswordPlace();
  void FillDimensions(const QString& selectName);

  const TLoginArray& Logins;
  TDimensionList& DimensionList;
  TDimensionInfo*& Current;
  TPrompt& Prompt;
  const TPasswordKeeper* Passwords;
  QComboBox* UserNames;
  QLineEdit* PasswordBox;
  QCheckBox* Remember;
  QLabel* PlaceLabel;
  QComboBox* Dimensions;
  QToolButton* ManageBtn;
  QPushButton* OkBtn;
};

} // namespace tessra
