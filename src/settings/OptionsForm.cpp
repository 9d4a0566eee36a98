/*
 * Builds the modeless options dialog, with a tree of categories and pages on the left, a caption
 * bar and a fixed-size holder on the right, and OK and Cancel below. The page table drives both
 * the tree and page creation. A page is created and loaded the first time its node is shown, and
 * then stays alive but hidden while another page is shown. OK applies every page created so far
 * and then raises the host's OnApplied. The Closing flag stops page switches and applies once the
 * dialog starts closing.
 */
#include "settings/OptionsForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "settings/AutoConnectFrame.h"
#include "settings/AwayOptionsFrame.h"
#include "settings/ChatWindowFrame.h"
#include "settings/FontsFrame.h"
#include "settings/LoggingFrame.h"
#include "settings/OptionsHost.h"
#include "settings/SOCKSFrame.h"
#include "settings/VeyraFrame.h"

namespace tessra {

namespace {

template <class TPage> TOptionPage::TPageClass PageClassOf() {
  // Gives each table row a factory that constructs the page type with the host and parent.
  return [](TOptionsHost& host, QWidget* parent) -> TOptionBaseFrame* {
    return new TPage(host, parent);
  };
}

} // namespace

TOptionsForm::TOptionsForm(TOptionsHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Host(host) {
  setObjectName(QStringLiteral("OptionsForm"));
  setWindowTitle(QStringLiteral("Tessra+ Options"));
  // The dialog deletes itself when closed, so a pointer to it is dangling after that.
  setAttribute(Qt::WA_DeleteOnClose);
  // Modeless, so the main window stays usable while the options are open.
  setModal(false);

  // The order matters: the tree is built from the table, the layout needs every widget, and
  // opening the first page needs at least one registered page.
  RegisterPages();
  BuildTreeView();
  QFrame* captionBar = BuildCaptionBar();
  BuildHolderAndButtons();
  LayOut(*captionBar);
  Connect();
  // Opening shows the first page of the first category.
  QTreeWidgetItem* first = TreeView->topLevelItem(0)->child(0);
  TreeView->setCurrentItem(first);
  ShowPage(first);

  CenterOn(parent);
}

void TOptionsForm::RegisterPages() {
  const QString general = QStringLiteral("General Settings");
  const QString visual = QStringLiteral("Visual Settings");
  // Rows of one category must be adjacent, because BuildTree starts a new category node whenever
  // the category text changes.
  PageTable.push_back(
      {general, QStringLiteral("Connection"), {}, PageClassOf<TAutoConnectFrame>()});
  PageTable.push_back({general, QStringLiteral("SOCKS Proxy"), {}, PageClassOf<TSOCKSFrame>()});
  PageTable.push_back({general, QStringLiteral("Logging"), {}, PageClassOf<TLoggingFrame>()});
  PageTable.push_back(
      {general, QStringLiteral("Away Options"), {}, PageClassOf<TAwayOptionsFrame>()});
  PageTable.push_back({general, QStringLiteral("Veyra Options"), {}, PageClassOf<TVeyraFrame>()});
  PageTable.push_back({visual, QStringLiteral("Fonts & Colors"), {}, PageClassOf<TFontsFrame>()});
  PageTable.push_back({visual, QStringLiteral("Chat Window"), {}, PageClassOf<TChatWindowFrame>()});
}

void TOptionsForm::BuildTreeView() {
  TreeView = new QTreeWidget(this);
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setHeaderHidden(true);
  TreeView->setRootIsDecorated(false);
  TreeView->setItemsExpandable(false);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setIndentation(12);
  TreeView->setFixedWidth(130);
  BuildTree();
}

// The bar above the page shows the page's name in the selection colours.
QFrame* TOptionsForm::BuildCaptionBar() {
  auto* captionBar = new QFrame(this);
  captionBar->setObjectName(QStringLiteral("CaptionBar"));
  captionBar->setFrameShape(QFrame::StyledPanel);
  captionBar->setAutoFillBackground(true);
  QPalette barPalette = captionBar->palette();
  // The highlight colours become the window colours, so the bar looks like a selected row.
  barPalette.setColor(QPalette::Window, barPalette.color(QPalette::Highlight));
  barPalette.setColor(QPalette::WindowText, barPalette.color(QPalette::HighlightedText));
  captionBar->setPalette(barPalette);
  Caption = new QLabel(captionBar);
  Caption->setObjectName(QStringLiteral("CaptionLabel"));
  Caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont captionFont = Caption->font();
  captionFont.setBold(true);
  Caption->setFont(captionFont);
  auto* barLayout = new QHBoxLayout(captionBar);
  barLayout->setContentsMargins(6, 3, 6, 3);
  barLayout->addWidget(Caption);
  return captionBar;
}

void TOptionsForm::BuildHolderAndButtons() {
  HolderPanel = new QWidget(this);
  HolderPanel->setObjectName(QStringLiteral("HolderPanel"));
  // Every page sits in the one cell of this fixed-size panel, so switching pages never resizes the
  // dialog.
  HolderPanel->setFixedSize(TOptionBaseFrame::kDesignSize);
  auto* holderLayout = new QGridLayout(HolderPanel);
  holderLayout->setContentsMargins(0, 0, 0, 0);

  OkBtn = new QPushButton(QStringLiteral("Ok"), this);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
}

void TOptionsForm::LayOut(QFrame& captionBar) {
  auto* right = new QVBoxLayout;
  right->addWidget(&captionBar);
  right->addWidget(HolderPanel, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(TreeView);
  top->addLayout(right, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
  // SetFixedSize pins the dialog at its size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TOptionsForm::Connect() {
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkButtonClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
  // itemPressed covers the mouse; arrow-key moves are caught in eventFilter instead.
  connect(TreeView, &QTreeWidget::itemPressed, this,
          [this](QTreeWidgetItem* item) { ShowPage(item); });
  TreeView->installEventFilter(this);
}

// Centred on the parent's screen, or the primary one.
void TOptionsForm::CenterOn(QWidget* parent) {
  // adjustSize runs first so rect() has the final size before centring.
  adjustSize();
  if (const QScreen* screen =
          parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
    QRect frame = rect();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

TOptionsForm::~TOptionsForm() {
  // Set before the children are destroyed, so tree events during teardown switch no pages.
  Closing = true;
  TreeView->removeEventFilter(this);
}

void TOptionsForm::BuildTree() {
  QTreeWidgetItem* category = nullptr;
  for (const TOptionPage& page : PageTable) {
    // Only the last category node is compared; for example, categories A, A, B, A would give two
    // separate A nodes.
    if (category == nullptr || category->text(0) != page.Category) {
      category = new QTreeWidgetItem(TreeView, QStringList{page.Category});
    }
    new QTreeWidgetItem(category, QStringList{page.PageName});
  }
  TreeView->expandAll();
}

// Null both for an unknown name and for a page not opened yet.
TOptionBaseFrame* TOptionsForm::Page(const QString& pageName) const {
  for (const TOptionPage& page : PageTable) {
    if (page.PageName == pageName) {
      return page.Instance.data();
    }
  }
  return nullptr;
}

QTreeWidgetItem* TOptionsForm::Node(const QString& pageName) const {
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* category = TreeView->topLevelItem(i);
    for (int j = 0; j < category->childCount(); ++j) {
      if (category->child(j)->text(0) == pageName) {
        return category->child(j);
      }
    }
  }
  return nullptr;
}

void TOptionsForm::ShowPage(QTreeWidgetItem* node) {
  // Category nodes have no parent and hold no page, so they are ignored.
  if (Closing || node == nullptr || node->parent() == nullptr) {
    return;
  }
  TOptionPage* row = nullptr;
  for (TOptionPage& page : PageTable) {
    // Both page and category must match, ignoring case, so equal page names in two categories stay
    // apart.
    if (page.PageName.compare(node->text(0), Qt::CaseInsensitive) == 0 &&
        page.Category.compare(node->parent()->text(0), Qt::CaseInsensitive) == 0) {
      row = &page;
      break;
    }
  }
  // Pressing the page already shown does nothing.
  if (row == nullptr || (row->Instance != nullptr && row->Instance == Current)) {
    return;
  }
  for (const TOptionPage& page : PageTable) {
    if (page.Instance != nullptr) {
      page.Instance->hide();
    }
  }
  if (row->Instance == nullptr) {
    // Created with the holder as parent and loaded once; later visits reuse it with its edits
    // kept.
    TOptionBaseFrame* created = row->PageClass(Host, HolderPanel);
    static_cast<QGridLayout*>(HolderPanel->layout())->addWidget(created, 0, 0);
    row->Instance = created;
    created->LoadOptions();
  }
  Current = row->Instance.data();
  Current->show();
  Caption->setText(node->text(0) + QStringLiteral("..."));
}

void TOptionsForm::OkButtonClick() {
  if (Closing) {
    return;
  }
  // Only pages that were ever opened are applied; settings behind pages never created stay
  // untouched.
  for (const TOptionPage& page : PageTable) {
    if (page.Instance != nullptr) {
      page.Instance->ApplyOptions();
    }
  }
  if (Host.OnApplied) {
    Host.OnApplied();
  }
  // accept ends in done, which sets Closing.
  accept();
}

void TOptionsForm::CancelButtonClick() {
  reject();
}

void TOptionsForm::done(int result) {
  // Every close through accept or reject ends here, so the flag is set before the dialog hides.
  Closing = true;
  QDialog::done(result);
}

bool TOptionsForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == TreeView && e->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Handled on release, after the tree has moved its current item, so the newly reached item is
    // shown.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      ShowPage(TreeView->currentItem());
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TOptionsForm::closeEvent(QCloseEvent* e) {
  // A close from the title bar's button comes through here rather than done.
  Closing = true;
  QDialog::closeEvent(e);
}

} // namespace tessra
