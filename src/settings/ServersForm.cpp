/*
 * Runs a dialog that edits a working copy of the dimension list and changes the caller's list only
 * when committed. The constructor copies each dimension into WorkingList, records its source in
 * Origins at the same index and adds one tree row for it. Those three stay aligned by index
 * because adding and removing always touch all of them together. Change and Add go through
 * TServerForm. Commit copies the working list into the target and uses Origins, then the name, to
 * find which new entry stands for the caller's current dimension.
 */
#include "settings/ServersForm.h"

#include <memory>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "settings/ServerForm.h"

namespace tessra {

namespace {

// The constructor takes only name, description, port and host, so BuiltIn is set afterwards;
// without it a copied built-in entry would become removable and editable.
std::unique_ptr<TDimensionInfo> Copy(const TDimensionInfo& source) {
  auto copy =
      std::make_unique<TDimensionInfo>(source.Name, source.Description, source.Port, source.Host);
  copy->SetBuiltIn(source.BuiltIn);
  return copy;
}

} // namespace

TServersForm::TServersForm(QWidget* parent, const TDimensionList& dimensions, TPrompt& prompt)
    : QDialog(parent), Prompt(prompt) {
  setWindowTitle(QStringLiteral("Veyra Dimensions"));
  auto* heading = new QLabel(QStringLiteral("Available Veyra Dimensions"), this);
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  heading->setFont(headingFont);
  auto* hint = new QLabel(
      QStringLiteral("You can select a Dimension and change its settings or remove it."), this);
  auto* listLabel =
      new QLabel(QStringLiteral("Tessra has the following Dimensions configred:"), this);

  List = new QTreeWidget(this);
  List->setColumnCount(1);
  List->setHeaderLabels({QStringLiteral("Name")});
  List->setRootIsDecorated(false);
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  listLabel->setBuddy(List);

  ChangeBtn = new QPushButton(QStringLiteral("&Change..."), this);
  AddBtn = new QPushButton(QStringLiteral("&Add..."), this);
  RemoveBtn = new QPushButton(QStringLiteral("&Remove"), this);
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  OkBtn->setDefault(true);

  auto* side = new QVBoxLayout;
  side->addWidget(ChangeBtn);
  side->addWidget(AddBtn);
  side->addWidget(RemoveBtn);
  side->addStretch();
  auto* middle = new QHBoxLayout;
  middle->addWidget(List, 1);
  middle->addLayout(side);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(OkBtn);
  bottom->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addWidget(hint);
  layout->addWidget(listLabel);
  layout->addLayout(middle);
  layout->addLayout(bottom);

  // Emptied before filling so that index i of WorkingList, Origins and the tree rows all name the
  // same dimension from the start.
  WorkingList.Clear();
  for (int i = 0; i < dimensions.Count(); ++i) {
    const TDimensionInfo* source = dimensions.Get(i);
    WorkingList.Add(Copy(*source));
    Origins.push_back(source);
    AddRow(source->Name);
  }
  // With an empty list nothing is selected, and the UpdateButtons call below then leaves Change
  // and Remove disabled.
  if (List->topLevelItemCount() > 0) {
    List->setCurrentItem(List->topLevelItem(0));
  }

  // Connected only after the rows are filled and the first one selected, so the explicit
  // UpdateButtons call at the end sets the first button state.
  connect(List, &QTreeWidget::itemSelectionChanged, this, &TServersForm::UpdateButtons);
  // The lambda drops the item and column arguments, so a double-click does exactly what the Change
  // button does for the current selection.
  connect(List, &QTreeWidget::itemDoubleClicked, this, [this] { ChangeClick(); });
  connect(ChangeBtn, &QPushButton::clicked, this, &TServersForm::ChangeClick);
  connect(AddBtn, &QPushButton::clicked, this, &TServersForm::AddClick);
  connect(RemoveBtn, &QPushButton::clicked, this, &TServersForm::RemoveClick);
  connect(OkBtn, &QPushButton::clicked, this, &TServersForm::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &TServersForm::reject);
  UpdateButtons();
}

int TServersForm::SelectedIndex() const {
  const QList<QTreeWidgetItem*> selected = List->selectedItems();
  // The row index is also the WorkingList index, because rows are only added and removed in step
  // with the list.
  return selected.isEmpty() ? -1 : List->indexOfTopLevelItem(selected.first());
}

void TServersForm::AddRow(const QString& name) {
  auto* item = new QTreeWidgetItem(List);
  item->setText(0, name);
}

void TServersForm::UpdateButtons() {
  const int index = SelectedIndex();
  ChangeBtn->setEnabled(index >= 0);
  AddBtn->setEnabled(true);
  // For example, a built-in entry selected at row 0 enables Change, so it can be viewed, but not
  // Remove.
  RemoveBtn->setEnabled(index >= 0 && index < WorkingList.Count() &&
                        !WorkingList.Get(index)->BuiltIn);
}

// Passing -1 matches no entry, so every name is returned; AddClick uses this for a brand-new
// dimension.
QStringList TServersForm::NamesExcept(int index) const {
  QStringList names;
  for (int i = 0; i < WorkingList.Count(); ++i) {
    if (i != index) {
      names.append(WorkingList.Get(i)->Name);
    }
  }
  return names;
}

void TServersForm::ChangeClick() {
  const int index = SelectedIndex();
  if (index < 0) {
    Prompt.Error(this, QStringLiteral("Please select a Dimension configuration to change."));
    return;
  }
  TDimensionInfo* dimension = WorkingList.Get(index);
  TServerForm details(this, Prompt);
  details.Fill(*dimension);
  details.SetTakenNames(NamesExcept(index));
  // A built-in entry is only shown: even after OK its values are not applied.
  if (Prompt.ExecDialog(details) == QDialog::Accepted && !dimension->BuiltIn) {
    details.ApplyTo(*dimension);
  }
  // The row text is reloaded from the entry whether the dialog was accepted or cancelled.
  List->topLevelItem(index)->setText(0, dimension->Name);
  UpdateButtons();
}

void TServersForm::AddClick() {
  std::unique_ptr<TDimensionInfo> dimension =
      TServerForm::NewDimension(this, Prompt, NamesExcept(-1));
  if (dimension) {
    const QString name = dimension->Name;
    WorkingList.Add(std::move(dimension));
    // A new entry has no original, so its Origins slot is nullptr, which Commit never matches
    // against current.
    Origins.push_back(nullptr);
    AddRow(name);
    List->setCurrentItem(List->topLevelItem(List->topLevelItemCount() - 1));
  }
  UpdateButtons();
}

void TServersForm::RemoveClick() {
  const int index = SelectedIndex();
  if (index < 0) {
    Prompt.Error(this, QStringLiteral("Please select a Dimension configuration to remove."));
    return;
  }
  const TDimensionInfo* dimension = WorkingList.Get(index);
  // RemoveClick is public and can be reached without the button, so built-in entries are guarded
  // here too.
  if (dimension->BuiltIn) {
    return; // the button is disabled for these
  }
  if (Prompt.Question(this, QStringLiteral("Are you sure you want to remove the '") +
                                dimension->Name + QStringLiteral("' Dimension?"))) {
    // The entry, its origin and its row are removed at the same index to keep all three aligned.
    WorkingList.Delete(index);
    Origins.erase(Origins.begin() + index);
    // The row goes quietly; the buttons are brought up to date below. A taken
    // item belongs to us.
    const QSignalBlocker quiet(List);
    // The unique_ptr deletes the detached row when this block ends.
    std::unique_ptr<QTreeWidgetItem> row(List->takeTopLevelItem(index));
  }
  UpdateButtons();
}

TDimensionInfo* TServersForm::Commit(TDimensionList& target, TDimensionInfo* current) const {
  // Which working entry stands for current has to be known before the
  // originals go; a current that is not in target is not replaced at all.
  const bool replaced = current != nullptr && target.IndexOf(current) >= 0;
  int currentIndex = -1;
  QString currentName;
  if (replaced) {
    currentName = current->Name;
    // Finds the working entry copied from current; if the user removed it, no slot matches and
    // currentIndex stays -1.
    for (size_t i = 0; i < Origins.size(); ++i) {
      if (Origins[i] == current) {
        currentIndex = static_cast<int>(i);
      }
    }
  }
  // After this the originals that Origins and current point to are gone, which is why the lookup
  // above had to come first.
  target.Clear();
  for (int i = 0; i < WorkingList.Count(); ++i) {
    target.Add(Copy(*WorkingList.Get(i)));
  }
  if (!replaced) {
    return current;
  }
  if (currentIndex >= 0) {
    // Index i of the working list is index i of target after the copy loop.
    return target.Get(currentIndex);
  }
  // The fallback by name means that if current was removed and a new dimension with the same name
  // was added, the new one is returned; with no such name the result is nullptr.
  const int byName = target.IndexOfName(currentName);
  return byName >= 0 ? target.Get(byName) : nullptr;
}

bool TServersForm::ManageDimensions(QWidget* parent, TDimensionList& dimensions,
                                    TDimensionInfo*& current, TPrompt& prompt) {
  TServersForm form(parent, dimensions, prompt);
  // On Cancel neither dimensions nor current is touched.
  if (prompt.ExecDialog(form) != QDialog::Accepted) {
    return false;
  }
  current = form.Commit(dimensions, current);
  return true;
}

} // namespace tessra
