#include "app/MainForm.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWidgetAction>

#include "app/AboutBox.h"
#include "app/AwayWiring.h"
#include "app/ChatWiring.h"
#include "app/CompletionSource.h"
#include "app/EngineRouter.h"
#include "app/ExceptionHandler.h"
#include "app/FindBar.h"
#include "app/FriendsTree.h"
#include "app/GroupsTree.h"
#include "app/InputLine.h"
#include "app/RecentNames.h"
#include "app/ReferenceAttacher.h"
#include "common/Trace.h"
#include "console/ChatConsole.h"
#include "console/ChatConsoleImageList.h"
#include "engine/VeyraBlob.h"
#include "pickers/ColorMenu.h"
#include "pickers/EmoticonPicker.h"
#include "references/References.h"
#include "settings/ColorCode.h"
#include "settings/FormSaver.h"
#include "settings/SettingsStore.h"
#include "settings/ToolbarLayout.h"
#include "text/ChatTextCodec.h"
#include "text/ColorCodes.h"
#include "text/TextTransforms.h"

namespace tessra {

namespace {

// Raised whenever the bars or docks change, so that an old stored layout is
// not forced onto them.
constexpr int kToolbarLayoutVersion = 1;

QTreeWidget* MakeTree(QWidget* parent, const char* objectName, const QStringList& topNodes) {
  auto* tree = new QTreeWidget(parent);
  tree->setObjectName(QString::fromLatin1(objectName));
  tree->setHeaderHidden(true);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  for (const QString& text : topNodes) {
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
  }
  return tree;
}

} // namespace

TMainForm::TMainForm(TOptions options, QWidget* parent)
    : QMainWindow(parent), Options(std::move(options)), Prompt(*Options.Prompt),
      Chat(std::make_unique<TVeyraChat>(nullptr, Options.Ticks)),
      MainActions(std::make_unique<TMainActions>(this)), PartsView{.Form = *this,
                                                                   .Prompt = Prompt,
                                                                   .Registry =
                                                                       Options.Registry.get(),
                                                                   .Settings = UserSettings,
                                                                   .Widgets = Widgets,
                                                                   .Chat = *Chat,
                                                                   .Actions = *MainActions} {
  setObjectName(QStringLiteral("MainForm"));
  Chat->setObjectName(QStringLiteral("VeyraChat"));
  if (!Options.ServerKeyHex.empty()) {
    Chat->ServerValueHex = Options.ServerKeyHex;
  }
  BuildLayout();
  BuildMenus();
  MakeParts();
  WireActions();
  Wiring->Wire();
  Away = std::make_unique<TAwayWiring>(PartsView);
  PartsView.Away = Away.get();
  WireCompletion();
  // Every part exists now, so the engine's events can reach all of them.
  Router = std::make_unique<TEngineRouter>(PartsView);
  Router->Attach();
  FormCreate();
}

void TMainForm::MakeParts() {
  // The trees take over their views here; the group tree is the presenter's group panel.
  Wiring = std::make_unique<TChatWiring>(PartsView, Options.WhoisHost);
  PartsView.Chatting = Wiring.get();
  LogWriter = std::make_unique<TChatLogWriter>();
  PartsView.LogWriter = LogWriter.get();
  ChatPresenter = MakePresenter();
  PartsView.Presenter = ChatPresenter.get();
  Logins = std::make_unique<TLoginManager>(*Chat, UserSettings, Prompt, this, Options.Vault.get());
  PartsView.Logins = Logins.get();
  ConnLifecycle =
      std::make_unique<TConnectionLifecycle>(static_cast<TConnectionLifecycle::TEngine&>(*this),
                                             static_cast<TConnectionLifecycle::TView&>(*this),
                                             static_cast<TConnectionLifecycle::TCursor&>(*this),
                                             UserSettings, Prompt, this, Options.Ticks);
  PartsView.Lifecycle = ConnLifecycle.get();
  OptionsHost = std::make_unique<TMainOptionsHost>(PartsView);
  PartsView.OptionsHost = OptionsHost.get();
  // The away options apply the auto-away timer at once.
  OptionsHost->OnUpdateAwayTimer = [this] { Away->System().UpdateAwayTimer(); };
  OptionsHost->OnApplied = [this] { Logins->KeepPasswords(); };
  OptionsHost->Passwords = &Logins->Passwords();
}

std::unique_ptr<TChatPresenter> TMainForm::MakePresenter() {
  TChatTextTransforms transforms;
  transforms.DecodeChatText = [](QByteArrayView bytes) { return DecodeChatText(bytes); };
  transforms.EncodeChatText = [](const QString& text) { return EncodeChatText(text); };
  transforms.ReplaceLiterals = [this](QByteArrayView message, const TBlob* blob,
                                      const std::optional<QColor>& color) {
    return Wiring->ReceivedToMarkup(message, blob, color);
  };
  transforms.StripColorCodes = [](const QString& text) { return StripColorCodes(text); };
  transforms.ColorToHex = [](const QColor& color) { return ColorToHex(color); };
  return std::make_unique<TChatPresenter>(
      std::move(transforms),
      [this](const QString& markup, bool parseUrls) {
        Widgets.OutputMemo->AddLine(markup, nullptr, parseUrls);
      },
      *LogWriter, static_cast<TGroupPanelView&>(Wiring->Groups()));
}

TMainForm::~TMainForm() {
  FormDestroy();
}

// ------------------------------------------------------------------- layout

void TMainForm::BuildLayout() {
  resize(750, 507);
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  setFont(font);
  setDockOptions(dockOptions() | QMainWindow::AllowNestedDocks);
  BuildBars();
  BuildGroupPanel();
  BuildConsole(font);
  BuildInputPanel();
  TMainWidgets& w = Widgets;
  w.CentreSplitter->addWidget(w.OutputMemo);
  w.CentreSplitter->addWidget(w.InputPanel);
  w.CentreSplitter->setStretchFactor(0, 1);
  w.CentreSplitter->setStretchFactor(1, 0);
  w.CentreSplitter->setSizes({400, 73});
  setCentralWidget(w.CentreSplitter);
  BuildStatusBar();
  for (QObject* watched : std::initializer_list<QObject*>{w.InputEdit, w.GroupDockablePanel,
                                                          w.FriendsTreeView, w.GroupsTreeView}) {
    watched->installEventFilter(this);
  }
}

void TMainForm::BuildBars() {
  TMainWidgets& w = Widgets;
  w.StandardBar = new QToolBar(QStringLiteral("Tool Bar"), this);
  w.StandardBar->setObjectName(QStringLiteral("StandardBar"));
  w.StandardBar->setAllowedAreas(Qt::AllToolBarAreas);
  addToolBar(Qt::TopToolBarArea, w.StandardBar);
  w.EditBar = new QToolBar(QStringLiteral("Edit Bar"), this);
  w.EditBar->setObjectName(QStringLiteral("EditBar"));
  w.EditBar->setAllowedAreas(Qt::AllToolBarAreas);
  addToolBar(Qt::TopToolBarArea, w.EditBar);
}

void TMainForm::BuildGroupPanel() {
  TMainWidgets& w = Widgets;
  w.GroupDockablePanel = new QDockWidget(QStringLiteral("Veyra Friends and Groups"), this);
  w.GroupDockablePanel->setObjectName(QStringLiteral("GroupDockablePanel"));
  w.GroupDockablePanel->setFeatures(QDockWidget::DockWidgetClosable |
                                    QDockWidget::DockWidgetMovable |
                                    QDockWidget::DockWidgetFloatable);
  w.GroupsSplitter = new QSplitter(Qt::Vertical, w.GroupDockablePanel);
  w.GroupsSplitter->setHandleWidth(3);
  w.GroupsSplitter->setChildrenCollapsible(false);
  w.FriendsTreeView = MakeTree(w.GroupsSplitter, "FriendsTreeView",
                               {QStringLiteral("Online Friends"), QStringLiteral("Offline Friends"),
                                QStringLiteral("Unknown"), QStringLiteral("Ignoring")});
  w.GroupsTreeView = MakeTree(w.GroupsSplitter, "GroupsTreeView",
                              {QStringLiteral("Public Groups"), QStringLiteral("Private Groups")});
  w.GroupsSplitter->addWidget(w.FriendsTreeView);
  w.GroupsSplitter->addWidget(w.GroupsTreeView);
  w.GroupsSplitter->setStretchFactor(0, 1);
  w.GroupsSplitter->setStretchFactor(1, 0);
  w.GroupsSplitter->setSizes({400, 193});
  w.GroupDockablePanel->setWidget(w.GroupsSplitter);
  addDockWidget(Qt::LeftDockWidgetArea, w.GroupDockablePanel);
  connect(w.GroupDockablePanel, &QDockWidget::topLevelChanged, this,
          [this](bool floating) { DockTopLevelChanged(floating); });
}

void TMainForm::BuildConsole(const QFont& font) {
  TMainWidgets& w = Widgets;
  w.CentreSplitter = new QSplitter(Qt::Vertical, this);
  w.CentreSplitter->setHandleWidth(3);
  w.CentreSplitter->setChildrenCollapsible(false);
  w.OutputMemo = new TChatConsole(w.CentreSplitter);
  w.OutputMemo->setObjectName(QStringLiteral("OutputMemo"));
  w.OutputMemo->SetStoreText(Options.KeepConsoleText);
  // Chat keeps the spaces players type (aligned tables, ASCII art), and wrapped rows start at
  // the margin like the first row; the window's own panel is the console's frame.
  w.OutputMemo->SetEdge(etNone);
  w.OutputMemo->SetIndentType(itNone);
  w.OutputMemo->SetIndentAmount(0);
  w.OutputMemo->SetTimestampFormat(QStringLiteral("[hh:mm:ss]"));
  w.OutputMemo->SetWhitespace(cwsLeave);
  // No colour of its own: PRE text keeps the colour of the message around it.
  w.OutputMemo->SetPreFont(TChatFont{font, QColor()});
  // The emoticon pictures belong to the window (Qt parent); the console only draws them.
  w.OutputMemo->SetImageList(TChatConsoleImageList::CreateEmoticonList(this).release());
  w.FindBar = new TFindBar(*w.OutputMemo, *this);
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, w.FindBar, &TFindBar::Open);
}

// The target caption, the input line and the attached references, side by side.
void TMainForm::BuildInputPanel() {
  TMainWidgets& w = Widgets;
  w.InputPanel = new QWidget(w.CentreSplitter);
  w.InputPanel->setObjectName(QStringLiteral("InputPanel"));
  auto* inputLayout = new QHBoxLayout(w.InputPanel);
  inputLayout->setContentsMargins(0, 0, 0, 0);
  inputLayout->setSpacing(0);
  w.TargetPanel = new QWidget(w.InputPanel);
  w.TargetPanel->setObjectName(QStringLiteral("TargetPanel"));
  auto* targetLayout = new QHBoxLayout(w.TargetPanel);
  targetLayout->setContentsMargins(4, 0, 4, 0);
  w.TargetLabel = new QLabel(w.TargetPanel);
  w.TargetLabel->setObjectName(QStringLiteral("TargetLabel"));
  w.TargetLabel->setStyleSheet(QStringLiteral("color: blue"));
  targetLayout->addWidget(w.TargetLabel);
  w.TargetPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  w.TargetPanel->hide();
  w.InputEdit = new TInputEdit(w.InputPanel);
  w.InputEdit->setObjectName(QStringLiteral("InputEdit"));
  w.InputEdit->setFrameShape(QFrame::NoFrame);
  w.InputEdit->setAcceptRichText(true);
  w.InputEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  w.InputEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  w.InputEdit->setContextMenuPolicy(Qt::CustomContextMenu);
  w.RefListView = new QListWidget(w.InputPanel);
  w.RefListView->setObjectName(QStringLiteral("RefListView"));
  w.RefListView->setViewMode(QListView::IconMode);
  w.RefListView->setIconSize(QSize(32, 32));
  w.RefListView->setFixedWidth(74);
  w.RefListView->hide();
  inputLayout->addWidget(w.TargetPanel);
  inputLayout->addWidget(w.InputEdit, 1);
  inputLayout->addWidget(w.RefListView);
}

void TMainForm::BuildStatusBar() {
  QLabel** panels = Widgets.StatusPanels;
  for (int i = 0; i < 3; ++i) {
    panels[i] = new QLabel(this);
    panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
  }
  panels[0]->setFixedWidth(150);
  panels[1]->setFixedWidth(75);
  statusBar()->addWidget(panels[0]);
  statusBar()->addWidget(panels[1]);
  statusBar()->addWidget(panels[2], 1);
}

void TMainForm::BuildMenus() {
  TMainActions& a = *MainActions;
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addActions({a.ConnectAction, a.DisconnectAction});
  file->addSeparator();
  file->addAction(a.ExitAction);

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->setObjectName(QStringLiteral("EditMenu"));
  edit->addActions({a.UndoAction, a.RedoAction});
  edit->addSeparator();
  edit->addActions({a.CutAction, a.CopyAction, a.PasteAction, a.DeleteAction});
  edit->addSeparator();
  edit->addAction(a.SelectAllAction);

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  Widgets.ToolbarsMenu = view->addMenu(QStringLiteral("Toolbars"));
  Widgets.ToolbarsMenu->addActions({a.ViewStandardAction, a.ViewEditAction});
  view->addActions({a.ViewStatusBarAction, a.ViewGroupsAction});
  view->addSeparator();
  view->addAction(a.AwayMessagesAction);
  view->addSeparator();
  view->addAction(a.OptionsAction);
  // The check marks are brought up to date whenever they are about to be seen.
  connect(view, &QMenu::aboutToShow, this, [this] { UpdateViewActions(); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addActions({a.TessraSiteAction, a.ForumsAction});
  help->addSeparator();
  help->addAction(a.WebsiteAction);
  help->addSeparator();
  help->addAction(a.AboutAction);
  BuildStandardBar();
  BuildEditBar();
}

void TMainForm::BuildStandardBar() {
  TMainActions& a = *MainActions;
  QToolBar* bar = Widgets.StandardBar;
  bar->addAction(a.ConnectAction);
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a.ConnectAction))) {
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  bar->addAction(a.DisconnectAction);
  bar->addSeparator();
  bar->addActions({a.AwayAction, a.AwayMessagesAction});
  bar->addSeparator();
  bar->addAction(a.OptionsAction);
}

void TMainForm::BuildEditBar() {
  TMainActions& a = *MainActions;
  TMainWidgets& w = Widgets;
  w.EditBar->addActions({a.CutAction, a.CopyAction, a.PasteAction, a.DeleteAction});
  w.EditBar->addSeparator();
  w.EditBar->addActions({a.UndoAction, a.RedoAction});
  w.EditBar->addSeparator();
  // The colour menu and the emoticon picker hang under these two buttons.
  w.ColorMenu = new TColorMenu(this);
  w.ColorMenu->SetInput(w.InputEdit);
  w.ColorMenu->menuAction()->setToolTip(QStringLiteral("Select Color"));
  w.FontColorBtn = new QToolButton(w.EditBar);
  w.FontColorBtn->setObjectName(QStringLiteral("FontColorButton"));
  w.FontColorBtn->setPopupMode(QToolButton::InstantPopup);
  // The menu's own action carries the picture with the colour bar.
  w.FontColorBtn->setDefaultAction(w.ColorMenu->menuAction());
  connect(w.InputEdit, &QTextEdit::cursorPositionChanged, w.ColorMenu, &TColorMenu::FollowInput);

  w.EmoticonMenu = new QMenu(this);
  auto* picker = new TEmoticonPicker(w.OutputMemo->ImageList(), w.EmoticonMenu);
  picker->SetInput(w.InputEdit);
  auto* pickerAction = new QWidgetAction(w.EmoticonMenu);
  pickerAction->setDefaultWidget(picker);
  w.EmoticonMenu->addAction(pickerAction);
  w.EmoticonMenu->menuAction()->setText(QStringLiteral("Emoticons"));
  w.EmoticonMenu->menuAction()->setToolTip(QStringLiteral("Select Smiley Face"));
  w.EmoticonMenu->menuAction()->setIcon(TMainActions::IconFor("face-smile", ":)"));
  w.EmoticonsBtn = new QToolButton(w.EditBar);
  w.EmoticonsBtn->setObjectName(QStringLiteral("EmoticonsButton"));
  w.EmoticonsBtn->setPopupMode(QToolButton::InstantPopup);
  w.EmoticonsBtn->setDefaultAction(w.EmoticonMenu->menuAction());
  w.EditBar->addWidget(w.FontColorBtn);
  w.EditBar->addWidget(w.EmoticonsBtn);
  w.EditBar->addSeparator();
  w.EditBar->addAction(a.AttachAction);
}

QMenu* TMainForm::createPopupMenu() {
  UpdateViewActions();
  auto* menu = new QMenu(this);
  menu->addActions(Widgets.ToolbarsMenu->actions());
  return menu;
}

void TMainForm::DockTopLevelChanged(bool floating) {
  if (floating) {
    if (LastDockedHeight > 0) {
      Widgets.GroupDockablePanel->resize(Widgets.GroupDockablePanel->width(),
                                         qRound(LastDockedHeight * 5.0 / 6.0));
    }
  }
}

// ------------------------------------------------------------------ actions

void TMainForm::WireActions() {
  TMainActions& a = *MainActions;
  connect(a.ConnectAction, &QAction::triggered, this, [this] { Logins->ShowLoginDialog(); });
  connect(a.DisconnectAction, &QAction::triggered, this,
          [this] { ConnLifecycle->UserDisconnect(); });
  connect(a.ExitAction, &QAction::triggered, this, &QWidget::close);

  WireEditActions();
  WireViewActions();
  WireInput();
  WireLogins();
}

void TMainForm::WireEditActions() {
  TMainActions& a = *MainActions;
  const auto afterEdit = [this] { UpdateEditActions(); };
  connect(a.UndoAction, &QAction::triggered, this, [this, afterEdit] {
    Widgets.InputEdit->undo();
    afterEdit();
  });
  connect(a.CutAction, &QAction::triggered, this, [this, afterEdit] {
    Widgets.InputEdit->cut();
    afterEdit();
  });
  connect(a.CopyAction, &QAction::triggered, this, [this, afterEdit] {
    if (Widgets.InputEdit->hasFocus()) {
      Widgets.InputEdit->copy();
    } else {
      for (QTreeWidget* tree : {Widgets.FriendsTreeView, Widgets.GroupsTreeView}) {
        if (tree->hasFocus() && tree->currentItem() != nullptr) {
          QGuiApplication::clipboard()->setText(tree->currentItem()->text(0));
        }
      }
    }
    afterEdit();
  });
  connect(a.PasteAction, &QAction::triggered, this, [this, afterEdit] {
    Widgets.InputEdit->insertPlainText(QGuiApplication::clipboard()->text());
    afterEdit();
  });
  connect(a.DeleteAction, &QAction::triggered, this, [this, afterEdit] {
    Widgets.InputEdit->textCursor().removeSelectedText();
    afterEdit();
  });
  connect(a.SelectAllAction, &QAction::triggered, this, [this, afterEdit] {
    Widgets.InputEdit->selectAll();
    afterEdit();
  });
}

// The tool bars, the panels, the options and the help entries.
void TMainForm::WireViewActions() {
  TMainActions& a = *MainActions;
  connect(a.ViewStandardAction, &QAction::triggered, Widgets.StandardBar, &QWidget::setVisible);
  connect(a.ViewEditAction, &QAction::triggered, Widgets.EditBar, &QWidget::setVisible);
  connect(a.ViewGroupsAction, &QAction::triggered, Widgets.GroupDockablePanel,
          &QWidget::setVisible);
  connect(a.ViewStatusBarAction, &QAction::triggered, statusBar(), &QWidget::setVisible);
  // The bars' own close buttons (and moves to and from floating) clear or
  // set the check marks.
  connect(Widgets.StandardBar, &QToolBar::visibilityChanged, this, [this] { UpdateViewActions(); });
  connect(Widgets.EditBar, &QToolBar::visibilityChanged, this, [this] { UpdateViewActions(); });
  connect(Widgets.GroupDockablePanel, &QDockWidget::visibilityChanged, this,
          [this] { UpdateViewActions(); });

  connect(a.OptionsAction, &QAction::triggered, this,
          [this] { OptionsHost->OptionsActionExecute(); });
  const auto open = [](const char* url) {
    return [url] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(url))); };
  };
  connect(a.TessraSiteAction, &QAction::triggered, this, open(TMainActions::kTessraSiteUrl));
  connect(a.ForumsAction, &QAction::triggered, this, open(TMainActions::kForumsUrl));
  connect(a.WebsiteAction, &QAction::triggered, this, open(TMainActions::kVeyraSiteUrl));
  connect(a.AboutAction, &QAction::triggered, this, [this] {
    TAboutBox box(this);
    Prompt.ExecDialog(box);
  });
}

// The input line's own menu and the edit actions' states, and a console selection to the clipboard.
void TMainForm::WireInput() {
  connect(Widgets.InputEdit, &QTextEdit::customContextMenuRequested, this,
          [this](const QPoint& pos) {
            UpdateEditActions();
            QMenu menu(this);
            const TMainActions& actions = *MainActions;
            menu.addActions({actions.UndoAction, actions.RedoAction});
            menu.addSeparator();
            menu.addActions(
                {actions.CutAction, actions.CopyAction, actions.PasteAction, actions.DeleteAction});
            menu.addSeparator();
            menu.addAction(actions.SelectAllAction);
            menu.exec(Widgets.InputEdit->mapToGlobal(pos));
          });
  connect(Widgets.InputEdit, &QTextEdit::selectionChanged, this, [this] {
    if (Widgets.InputEdit->hasFocus()) {
      UpdateEditActions();
    }
  });
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
    if (Widgets.InputEdit->hasFocus()) {
      UpdateEditActions();
    }
  });
  Widgets.OutputMemo->OnSelect = [this](TChatConsole*, const QString& selectedText) {
    QGuiApplication::clipboard()->setText(selectedText);
    if (Widgets.InputEdit->hasFocus()) {
      MainActions->PasteAction->setEnabled(true);
    }
  };
}

void TMainForm::WireCompletion() {
  RecentNames = std::make_unique<TRecentNames>();
  PartsView.RecentNames = RecentNames.get();
  Completion = std::make_unique<TCompletionSource>(*Chat, *RecentNames, Wiring->Groups());
  Widgets.InputEdit->CompletionCandidates = [this](TInputEdit&) {
    return Completion->Candidates();
  };
}

void TMainForm::WireLogins() {
  // While a connection is opening a second Connect could only fail; the
  // command comes back when the connection ends or cannot start.
  Logins->OnBeginWait = [this](TLoginManager&) {
    ConnLifecycle->UserConnectStarted();
    ConnLifecycle->BeginWaitCursor();
    SetConnectionActions(true);
  };
  Logins->OnEndWait = [this](TLoginManager&) {
    ConnLifecycle->EndWaitCursor();
    SetConnectionActions(false);
  };
  Logins->OnStartupLogin = [this](TLoginManager&) {
    ConnLifecycle->UserConnectStarted();
    SetConnectionActions(true);
  };
  Logins->OnUserDisconnect = [this](TLoginManager&) { ConnLifecycle->UserDisconnect(); };
  LogWriter->OnWriteError = [this](TChatLogWriter&, const QString& message) {
    AddErrorLine(message);
  };
  ChatPresenter->CurrentChar = [this] { return ConnLifecycle->CurrentChar; };
}

void TMainForm::UpdateEditActions() {
  TMainActions& a = *MainActions;
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  a.PasteAction->setEnabled(clip != nullptr && clip->hasText());
  const bool selection = Widgets.InputEdit->textCursor().hasSelection();
  a.CutAction->setEnabled(selection);
  a.CopyAction->setEnabled(selection);
  a.DeleteAction->setEnabled(selection);
  a.SelectAllAction->setEnabled(!Widgets.InputEdit->document()->isEmpty());
  a.UndoAction->setEnabled(Widgets.InputEdit->document()->isUndoAvailable());
}

void TMainForm::SetInputToolsEnabled(bool enabled) {
  Widgets.ColorMenu->menuAction()->setEnabled(enabled);
  Widgets.EmoticonMenu->menuAction()->setEnabled(enabled);
  MainActions->AttachAction->setEnabled(enabled);
}

void TMainForm::TreeFocused(QTreeWidget* tree) {
  TMainActions& a = *MainActions;
  SetInputToolsEnabled(false);
  for (QAction* action :
       {a.PasteAction, a.CutAction, a.DeleteAction, a.SelectAllAction, a.UndoAction}) {
    action->setEnabled(false);
  }
  a.CopyAction->setEnabled(tree->currentItem() != nullptr && tree->currentItem()->isSelected());
}

void TMainForm::UpdateViewActions() {
  TMainActions& a = *MainActions;
  // Visibility to the window, so that hiding the whole window (closing,
  // minimising) leaves the check marks alone.
  a.ViewStandardAction->setChecked(Widgets.StandardBar->isVisibleTo(this));
  a.ViewEditAction->setChecked(Widgets.EditBar->isVisibleTo(this));
  a.ViewGroupsAction->setChecked(Widgets.GroupDockablePanel->isVisibleTo(this));
  a.ViewStatusBarAction->setChecked(statusBar()->isVisibleTo(this));
}

// The edit actions and the input tools follow the input line's focus, keys and clicks. True
// when the event is taken.
bool TMainForm::InputEditEvent(QEvent* e) {
  switch (e->type()) {
  case QEvent::FocusIn:
    SetInputToolsEnabled(true);
    UpdateEditActions();
    break;
  case QEvent::FocusOut: {
    // The colour, the emoticons and a reference only ever go into the
    // input line. Its own drop-downs opening (a popup) or the whole window
    // losing the keyboard leave it the focus within the window.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
      SetInputToolsEnabled(false);
    }
    break;
  }
  case QEvent::KeyRelease:
  case QEvent::MouseButtonRelease:
    UpdateEditActions();
    break;
  case QEvent::ShortcutOverride: {
    // The edit control would take Ctrl+Y as its own redo; it belongs to
    // UndoAction.
    const auto* key = static_cast<QKeyEvent*>(e);
    if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
      e->ignore();
      return true;
    }
    break;
  }
  default:
    break;
  }
  return false;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Widgets.InputEdit) {
    if (InputEditEvent(e)) {
      return true;
    }
  } else if ((watched == Widgets.FriendsTreeView || watched == Widgets.GroupsTreeView) &&
             e->type() == QEvent::FocusIn) {
    TreeFocused(static_cast<QTreeWidget*>(watched));
  } else if (watched == Widgets.GroupDockablePanel && e->type() == QEvent::Resize &&
             !Widgets.GroupDockablePanel->isFloating()) {
    // The height of the dock it sits in, for the size it takes when torn off.
    LastDockedHeight = Widgets.GroupDockablePanel->height();
  }
  return QMainWindow::eventFilter(watched, e);
}

// ------------------------------------------------------------------- engine

void TMainForm::Connect() {
  Chat->Connect();
}

void TMainForm::Disconnect() {
  Chat->Disconnect();
}

void TMainForm::Login2(const QString& charName) {
  Chat->Login2(EncodeChatBytes(charName));
}

bool TMainForm::IsDisconnected() const {
  return Chat->State() == TChatState::csDisconnected;
}

QString TMainForm::DimensionName() const {
  return Chat->Dimension != nullptr ? Chat->Dimension->Name : QString();
}

bool TMainForm::HasCharacter(const QString& charName) const {
  const TCharList& list = Chat->CharList();
  for (int i = 0; i < list.Count(); ++i) {
    if (DecodeChatBytes(list.GetChar(i).Name).compare(charName, Qt::CaseInsensitive) == 0) {
      return true;
    }
  }
  return false;
}

// --------------------------------------------------------------------- view

void TMainForm::AddOutputLine(const QString& text, const QColor& color, bool timestamped) {
  ChatPresenter->AddOutputLine(text, color, timestamped);
}

void TMainForm::AddErrorLine(const QString& text) {
  ChatPresenter->AddErrorLine(text);
}

void TMainForm::AddSystemLine(const QString& text) {
  ChatPresenter->AddSystemLine(text);
}

void TMainForm::SetTarget(const QString& caption) {
  TraceApp(QStringLiteral("SetTarget: ") + caption);
  Widgets.TargetLabel->setText(caption);
  Widgets.TargetPanel->setVisible(!caption.isEmpty());
}

void TMainForm::SetConnectionActions(bool connected) {
  MainActions->ConnectAction->setEnabled(!connected);
  MainActions->DisconnectAction->setEnabled(connected);
}

void TMainForm::DisableChatControls() {
  SetTarget(QString());
  Widgets.RefListView->hide();
  Widgets.InputEdit->hide();
  Widgets.FriendsTreeView->setEnabled(false);
  Widgets.GroupsTreeView->setEnabled(false);
  Widgets.OutputMemo->setEnabled(false);
}

void TMainForm::EnableChatControls() {
  Widgets.InputEdit->show();
  // A reference attached before the connection was lost is still there to send or remove.
  Widgets.RefListView->setVisible(Wiring->Attachments().Attachment().Exists());
  Widgets.FriendsTreeView->setEnabled(true);
  Widgets.GroupsTreeView->setEnabled(true);
  Widgets.OutputMemo->setEnabled(true);
  Widgets.InputEdit->setFocus();
}

void TMainForm::ClearGroupNodes() {
  // The tree saves the muted public groups of the character before it empties.
  Wiring->Groups().ClearGroupNodes();
}

void TMainForm::ClearBuddyNodes() {
  Wiring->Friends().ClearBuddyNodes();
}

void TMainForm::SetCaption(const QString& caption) {
  // Only the window's own title: an application display name would be added
  // to the title of every window of the program.
  setWindowTitle(caption);
}

void TMainForm::SetStatusPanels(const QString& character, const QString& dimension) {
  Widgets.StatusPanels[0]->setText(character);
  Widgets.StatusPanels[1]->setText(dimension);
}

void TMainForm::RecordLogin() {
  Logins->RecordLogin();
}

bool TMainForm::SelectCharacter(QString& charName) {
  return Logins->SelectCharacter(charName);
}

void TMainForm::LoadMutedChannels(const QString& charName) {
  Wiring->LoadMutedChannels(charName);
}

void TMainForm::SetLastCharacter(const QString& charName) {
  Logins->SetLastCharacter(UserSettings.LastUser, charName);
}

void TMainForm::LoadIgnoreList(const QString& charName) {
  Wiring->LoadIgnoreList(charName);
}

void TMainForm::MarkActivity() {
  Away->System().MarkActivity();
}

bool TMainForm::IsAway() const {
  return Away->System().IsAway();
}

void TMainForm::SetBusy(bool busy) {
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

void TMainForm::ApplicationEvents1Exception(const QString& message) {
  if (!TExceptionHandler::IsShown(message)) {
    return;
  }
  ConnLifecycle->EndWaitCursor();
  TReplaceLiteralsSettings settings;
  settings.ParseEmoticons = UserSettings.ParseEmoticons;
  settings.BackgroundColor = Widgets.OutputMemo->Color();
  AddErrorLine(ReplaceLiterals(message.toUtf8(), nullptr, std::nullopt, settings));
}

// ---------------------------------------------------------------- lifecycle

TSettingsHooks TMainForm::SettingsHooks() {
  TSettingsHooks hooks;
  hooks.LoadAccounts = [this](TRegistry& registry) { Logins->LoadAccounts(registry); };
  hooks.SaveAccounts = [this](TRegistry& registry) { Logins->SaveAccounts(registry); };
  hooks.LoadToolbars = [this](TRegistryKey& key) {
    RestoreToolbarLayout(key, *this, kToolbarLayoutVersion);
  };
  hooks.SaveToolbars = [this](TRegistryKey& key) {
    SaveToolbarLayout(key, *this, kToolbarLayoutVersion);
  };
  hooks.ApplyLayout = [this](const TSettings& s) {
    Widgets.GroupDockablePanel->setVisible(s.GroupPanelVisible);
    Widgets.GroupsSplitter->setSizes(
        {std::max(1, Widgets.GroupsSplitter->height() - s.GroupsTreeViewHeight),
         s.GroupsTreeViewHeight});
    Widgets.CentreSplitter->setSizes(
        {std::max(1, Widgets.CentreSplitter->height() - s.InputPanelHeight), s.InputPanelHeight});
    statusBar()->setVisible(s.StatusBarVisible);
  };
  hooks.SetProxy = [this](const TSettings& s) {
    Chat->SetProxy(s.SocksProxy, s.SocksVer5, s.SocksHost, s.SocksPort, s.SocksUser, s.SocksPass);
  };
  // The options pages apply the same steps.
  hooks.ApplyConsole = [this](const TSettings&) { OptionsHost->ApplyConsole(); };
  hooks.ApplyFonts = [this](const TSettings&) { OptionsHost->ApplyFonts(); };
  hooks.SetLogging = [this](bool logging) { OptionsHost->SetLogging(logging); };
  hooks.GatherFromControls = [this](TSettings& s) {
    s.GroupPanelVisible = Widgets.GroupDockablePanel->isVisibleTo(this);
    s.GroupsTreeViewHeight = Widgets.GroupsTreeView->height();
    s.InputPanelHeight = Widgets.InputPanel->height();
    s.StatusBarVisible = statusBar()->isVisibleTo(this);
    s.LineSpacing = Widgets.OutputMemo->LineSpacing();
  };
  hooks.GetProxy = [this](TSettings& s) {
    const TProxySettings proxy = Chat->GetProxy();
    s.SocksProxy = proxy.Enabled;
    s.SocksVer5 = proxy.Version5;
    s.SocksHost = proxy.Host;
    s.SocksPort = proxy.Port;
    s.SocksUser = proxy.User;
    s.SocksPass = proxy.Pass;
  };
  hooks.MarkKeptPasswords = [this](TSettings& s) { Logins->MarkKeptPasswords(s); };
  return hooks;
}

void TMainForm::FormCreate() {
  TraceApp(QStringLiteral("MainForm.FormCreate"));
  // The connection, away and muted channel state start cleared in their own classes (the
  // lifecycle, the away system, the chatting parts), and the link cursor comes with the console.
  // Before the settings add the user's own dimensions, the engine holds only the built-in ones.
  // Marking them now is what keeps them out of the saved logins and gives them the known whois
  // sites, so it has to happen before LoadSettings.
  TDimensionList& dimensions = Chat->DimensionList();
  if (Options.BuiltInDimensions) {
    Options.BuiltInDimensions(dimensions);
  }
  for (int i = 0; i < dimensions.Count(); ++i) {
    dimensions.Get(i)->SetBuiltIn(true);
  }
  // The start-up action (login dialog or start-up login) waits for the first activation, when
  // the window is on screen and can own a modal dialog.
  StartupPending = true;
  // The panel heights are the controls' own sizes until the settings say otherwise; LoadSettings
  // keeps these two rather than resetting them, so they must be in place before it runs.
  UserSettings.GroupsTreeViewHeight = 193;
  UserSettings.InputPanelHeight = 73;
  if (Options.Registry) {
    LoadSettings(*Options.Registry, UserSettings, SettingsHooks());
  }
  Logins->KeepSavedPasswords();
  OptionsHost->ApplyChatWindow();
  // Auto-away counts idle time from now, and only once the settings say whether it is on.
  Away->System().UpdateAwayTimer();
  if (Options.SavePlacement && Options.Registry) {
    PlacementSaver = new TFormSaver(this, *Options.Registry, kMainFormPath);
  }
  // The colour menu's Default is the input line's font colour, read from the settings just
  // loaded, so that choosing Default writes in the colour the user set for the input line.
  Widgets.ColorMenu->SetDefaultColor(ResolveColorCode(UserSettings.InputEditFont.Color, palette()));
  Widgets.InputEdit->DefaultColor = Widgets.ColorMenu->DefaultColor();
  // Nothing can be sent before a character is logged in: the window starts as a disconnected one.
  DisableChatControls();
  SetConnectionActions(false);
  SetCaption(TConnectionLifecycle::NotConnectedCaption());
  // The welcome line goes in last, in the console font's colour the settings chose; it greets
  // rather than records, so it carries no time stamp.
  AddOutputLine(QStringLiteral("<b>Welcome to Veyra</b></font><font color=\"clBlue\"><hr></font>"),
                ResolveColorCode(UserSettings.OutputMemoFont.Color, palette()), false);
  UpdateViewActions();
}

bool TMainForm::event(QEvent* e) {
  // Lines arriving while the user looks elsewhere start below a marker in the console; back
  // before any arrived, there is nothing new to mark. A dialog of the program's own (the login,
  // the options) is not looking elsewhere: the activation moves to it only after this event, so
  // the check waits for the event loop.
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
    ++ActivationChanges;
  }
  if (e->type() == QEvent::WindowActivate && Widgets.OutputMemo != nullptr) {
    Widgets.OutputMemo->SetMarkerArmed(false);
  }
  if (e->type() == QEvent::WindowDeactivate) {
    QTimer::singleShot(0, this, [this, change = ActivationChanges] {
      const QWidget* active = QApplication::activeWindow();
      const bool ownDialog = active != nullptr && active != this;
      if (change == ActivationChanges && !ownDialog && Widgets.OutputMemo != nullptr) {
        Widgets.OutputMemo->SetMarkerArmed(true);
      }
    });
  }
  if (e->type() == QEvent::WindowActivate && StartupPending) {
    // Out of the activation itself: the start-up action may open a modal
    // dialog.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
  }
  return QMainWindow::event(e);
}

void TMainForm::FormActivate() {
  if (!StartupPending) {
    return;
  }
  StartupPending = false;
  RunStartupAction();
}

void TMainForm::RunStartupAction() {
  TraceApp(QStringLiteral("MainForm.RunStartupAction"));
  if (UserSettings.OnStartup == 1) {
    Logins->ShowLoginDialog();
  } else if (UserSettings.OnStartup == 2) {
    Logins->RunStartupLogin();
  }
}

void TMainForm::closeEvent(QCloseEvent* e) {
  FormClose();
  e->accept();
}

void TMainForm::FormClose() {
  TraceApp(QStringLiteral("MainForm.FormClose"));
}

void TMainForm::FormDestroy() {
  if (Destroyed) {
    return;
  }
  Destroyed = true;
  TraceApp(QStringLiteral("MainForm.FormDestroy"));
  // The game's ignore list file is saved first, while the engine still knows the character is
  // logged in: the save needs that, and the disconnect below ends it.
  Wiring->SaveIgnoreList();
  // The window is going away: nothing the engine does from here on (the disconnect below raises
  // OnDisconnect) may reach it, and neither may the widgets' last signals and events (hidden
  // bars, lost focus). The away viewer closes while the settings can still take its placement.
  DetachAll();
  Chat->Abort();
  Chat->Disconnect();
  // Emptying the group tree saves the character's muted public groups, so the mutes set in this
  // session outlive the window.
  ClearGroupNodes();
  // The log files are closed and the settings written last, when nothing can change them any
  // more. The placement saver has saved the placement when the window closed.
  LogWriter->StopLogging();
  if (Options.Registry) {
    SaveSettings(*Options.Registry, UserSettings, SettingsHooks());
  }
  while (ConnLifecycle->WaitCursorDepth() > 0) {
    ConnLifecycle->EndWaitCursor();
  }
}

void TMainForm::DetachAll() {
  Router->Detach();
  Wiring->Unwire();
  Away->Unwire();
  Logins->OnBeginWait = nullptr;
  Logins->OnEndWait = nullptr;
  Logins->OnStartupLogin = nullptr;
  Logins->OnUserDisconnect = nullptr;
  // The child widgets outlive this object's own part.
  const TMainWidgets& w = Widgets;
  for (QObject* sender :
       std::initializer_list<QObject*>{w.StandardBar, w.EditBar, w.GroupDockablePanel, w.InputEdit,
                                       QGuiApplication::clipboard()}) {
    QObject::disconnect(sender, nullptr, this, nullptr);
  }
  for (QObject* watched : std::initializer_list<QObject*>{w.InputEdit, w.GroupDockablePanel,
                                                          w.FriendsTreeView, w.GroupsTreeView}) {
    watched->removeEventFilter(this);
  }
  w.OutputMemo->OnSelect = nullptr;
  w.InputEdit->CompletionCandidates = nullptr;
}

} // namespace tessra
