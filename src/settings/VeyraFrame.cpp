/*
 * Builds the Veyra options page, copies its values from the host's settings and back, and keeps
 * the ignore-list controls enabled only where they apply. The constructor lays out the folder row,
 * two checks and an indented group of mode radios with the shared-file row beneath them.
 * LoadOptions fills the controls from TSettings and ApplyOptions writes them back. Each toggle of
 * the ignore-list check or the shared radio reruns UpdateEnabledStates, and both browse buttons
 * share one folder dialog through BrowseFor.
 */
#include "settings/VeyraFrame.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/OptionsHost.h"

namespace tessra {

namespace {

// The two buttons are identical; each caller connects its own to the edit it fills.
QToolButton* BrowseButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(QStringLiteral("..."));
  button->setToolTip(QStringLiteral("Browse"));
  return button;
}

} // namespace

TVeyraFrame::TVeyraFrame(TOptionsHost& host, QWidget* parent) : TOptionBaseFrame(host, parent) {
  setObjectName(QStringLiteral("VeyraFrame"));
  FolderEdit = new QLineEdit(this);
  FolderLabel = new QLabel(QStringLiteral("Veyra Folder:"), this);
  FolderLabel->setBuddy(FolderEdit);
  FolderBrowseButton = BrowseButton(this);
  PlaySoundsCheck = new QCheckBox(QStringLiteral("Play Voice Commands (Requires Ormund)"), this);
  ckbxIgnorelist = new QCheckBox(QStringLiteral("Load and save ignorelist"), this);
  rbAcctCharIgnore =
      new QRadioButton(QStringLiteral(".. of appropriate account and character"), this);
  rbOneForAllIgnore = new QRadioButton(QStringLiteral("one for all accounts and characters"), this);
  edtIgnorelist = new QLineEdit(this);
  lblIgnorelist = new QLabel(QStringLiteral("Ignorelist.bin:"), this);
  lblIgnorelist->setBuddy(edtIgnorelist);
  spdbtnIgnorelist = BrowseButton(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading(QStringLiteral("Veyra Options")));
  auto* folder = new QHBoxLayout;
  folder->setContentsMargins(12, 0, 0, 0);
  folder->addWidget(FolderLabel);
  folder->addWidget(FolderEdit, 1);
  folder->addWidget(FolderBrowseButton);
  layout->addLayout(folder);
  auto* checks = new QVBoxLayout;
  checks->setContentsMargins(12, 0, 0, 0);
  checks->addWidget(PlaySoundsCheck);
  checks->addWidget(ckbxIgnorelist);
  layout->addLayout(checks);
  auto* modes = new QVBoxLayout;
  // The radios sit deeper than the checks (28 against 12), and the file row sits a further 16
  // inside them, which shows what each control depends on.
  modes->setContentsMargins(28, 0, 0, 0);
  modes->addWidget(rbAcctCharIgnore);
  modes->addWidget(rbOneForAllIgnore);
  auto* file = new QHBoxLayout;
  file->setContentsMargins(16, 0, 0, 0);
  file->addWidget(lblIgnorelist);
  file->addWidget(edtIgnorelist, 1);
  file->addWidget(spdbtnIgnorelist);
  modes->addLayout(file);
  layout->addLayout(modes);
  layout->addStretch(1);

  connect(ckbxIgnorelist, &QCheckBox::toggled, this, [this] { UpdateEnabledStates(); });
  connect(rbOneForAllIgnore, &QRadioButton::toggled, this, [this] { UpdateEnabledStates(); });
  connect(FolderBrowseButton, &QToolButton::clicked, this, [this] { BrowseFor(FolderEdit); });
  connect(spdbtnIgnorelist, &QToolButton::clicked, this, [this] { BrowseFor(edtIgnorelist); });
  // Account-and-character is the default until LoadOptions sets the stored mode. Both radios have
  // this frame as parent, so checking one clears the other.
  rbAcctCharIgnore->setChecked(true);
  UpdateEnabledStates();
}

void TVeyraFrame::UpdateEnabledStates() {
  const bool ignoreList = ckbxIgnorelist->isChecked();
  rbAcctCharIgnore->setEnabled(ignoreList);
  rbOneForAllIgnore->setEnabled(ignoreList);
  // Because isEnabled is checked too, a stored one-for-all choice still disables the file row
  // while the ignore list is off. For example, with the list off and one-for-all checked, all
  // three controls are disabled.
  const bool oneForAll = rbOneForAllIgnore->isChecked() && rbOneForAllIgnore->isEnabled();
  for (QWidget* control :
       std::initializer_list<QWidget*>{lblIgnorelist, edtIgnorelist, spdbtnIgnorelist}) {
    control->setEnabled(oneForAll);
  }
}

void TVeyraFrame::BrowseFor(QLineEdit* edit) {
  // When the host returns no folder, the edit keeps its text. The current text is passed in as the
  // starting point.
  if (const std::optional<QString> folder = Host.BrowseFolder(
          this, QStringLiteral("Select your Veyra directory below:"), edit->text())) {
    edit->setText(*folder);
  }
}

void TVeyraFrame::LoadOptions() {
  const TSettings& s = Host.Settings();
  FolderEdit->setText(s.VeyraDirectory);
  PlaySoundsCheck->setChecked(s.PlaySounds);
  ckbxIgnorelist->setChecked(s.IgnoreList);
  (s.IgnoreMode == 0 ? rbAcctCharIgnore : rbOneForAllIgnore)->setChecked(true);
  edtIgnorelist->setText(s.IgnoreAllFolder);
  // setChecked emits toggled only when the state changes, so reloading unchanged values would
  // otherwise leave the enabled states stale.
  UpdateEnabledStates();
}

void TVeyraFrame::ApplyOptions() {
  TSettings& s = Host.Settings();
  s.VeyraDirectory = FolderEdit->text();
  s.PlaySounds = PlaySoundsCheck->isChecked();
  s.IgnoreList = ckbxIgnorelist->isChecked();
  s.IgnoreMode = rbAcctCharIgnore->isChecked() ? 0 : 1;
  s.IgnoreAllFolder = edtIgnorelist->text();
}

} // namespace tessra
