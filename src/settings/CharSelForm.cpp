/*
 * Dialog for picking one of an account's characters. The names go into an editable combo, sorted
 * without regard to letter case, with the last-used name preselected. TEnterIsOk turns Enter in
 * the box into an Ok click. accept checks the typed text against the list and, when it does not
 * match, reports the error through the prompt and keeps the dialog open. The chosen name is read
 * back with CharacterName.
 */
#include "settings/CharSelForm.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "settings/EnterIsOk.h"

namespace tessra {

TCharSelForm::TCharSelForm(QWidget* parent, const QStringList& characters,
                           const QString& lastCharacter, TPrompt& prompt)
    : QDialog(parent), Prompt(prompt) {
  setWindowTitle(QStringLiteral("Character Selection"));
  auto* heading = new QLabel(QStringLiteral("Select Veyra Character"), this);
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  heading->setFont(headingFont);
  auto* hint = new QLabel(QStringLiteral("You have the following characters available..."), this);

  Characters = new QComboBox(this);
  Characters->setEditable(true);
  Characters->setInsertPolicy(QComboBox::NoInsert);
  // The completer's case-insensitivity lets lower-case typing complete to listed names.
  Characters->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  QStringList sorted = characters;
  // Sorted in place on a copy, so the caller's list stays in its own order.
  sorted.sort(Qt::CaseInsensitive);
  Characters->addItems(sorted);
  int preselect = Characters->findText(lastCharacter, Qt::MatchFixedString);
  // For example, with a sorted list [Bard, Mage] and lastCharacter "mage", index 1 is found. An
  // empty or unlisted lastCharacter selects 0, and an empty list selects -1.
  if (lastCharacter.isEmpty() || preselect < 0) {
    preselect = sorted.isEmpty() ? -1 : 0;
  }
  Characters->setCurrentIndex(preselect);

  auto* form = new QFormLayout;
  auto* label = new QLabel(QStringLiteral("&Character:"), this);
  label->setBuddy(Characters);
  form->addRow(label, Characters);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  OkBtn = buttons->button(QDialogButtonBox::Ok);
  OkBtn->setText(QStringLiteral("Ok"));
  OkBtn->setDefault(true);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TCharSelForm::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TCharSelForm::reject);
  // Parented to the dialog, so the filter lives as long as the dialog does.
  new TEnterIsOk(*Characters, *OkBtn, this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(hint);
  layout->addLayout(form);
  layout->addWidget(buttons);
  Characters->setFocus();
}

QString TCharSelForm::CharacterName() const {
  return Characters->currentText();
}

void TCharSelForm::accept() {
  const QString text = CharacterName();
  // MatchFixedString compares without regard to letter case.
  if (text.isEmpty() || Characters->findText(text, Qt::MatchFixedString) < 0) {
    Prompt.Error(this, QStringLiteral("The character ") + text +
                           QStringLiteral(" is not available for your account."));
    // Returning without QDialog::accept keeps the dialog open so that the name can be corrected.
    return;
  }
  QDialog::accept();
}

} // namespace tessra
