/*
 * Builds the chat side of the main window and ties its parts to one another. The constructor
 * creates the trees, popup menus, ignore list, reference parsers, link dispatcher, whois presenter
 * and reference attacher from the window's parts. Wire then fills their callbacks, so that queries
 * from the trees, menus, links and input line all go through the message target; Unwire cuts the
 * console and input callbacks again before the window goes. The class is also the host of the
 * message target and the command processor, turning their requests into engine calls, console
 * lines and tree actions. Most callbacks read the settings when they run rather than copying them
 * at wiring time.
 */
#include "app/ChatWiring.h"

#include <QFileDialog>
#include <QPointer>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWheelEvent>

#include "app/AwayWiring.h"
#include "app/ChatPresenter.h"
#include "app/ConnectionLifecycle.h"
#include "app/FriendsTree.h"
#include "app/GroupsTree.h"
#include "app/InputLine.h"
#include "app/MainActions.h"
#include "app/MainForm.h"
#include "app/MainWidgets.h"
#include "app/PopupMenus.h"
#include "app/ReferenceAttacher.h"
#include "app/ReferenceViewerHost.h"
#include "app/TreeIcons.h"
#include "app/WhoisPresenter.h"
#include "console/ChatConsole.h"
#include "engine/BytesText.h"
#include "engine/VeyraBlob.h"
#include "engine/VeyraChat.h"
#include "pickers/ColorMenu.h"
#include "references/LinkDispatcher.h"
#include "references/NewTextRefForm.h"
#include "references/References.h"
#include "settings/ColorCode.h"
#include "settings/SettingsStore.h"
#include "sound/VoicePlayer.h"
#include "text/ChatTextCodec.h"
#include "text/RichTextTransforms.h"
#include "text/TextTransforms.h"

namespace tessra {

// Members are initialized in their declaration order, and each one here uses only members declared
// before it: the friends tree needs Icons, the popup menus need both trees, Ignored needs
// FriendsPanel and EngineNames, Request needs Ticks, and ReferenceParsers needs BlobStore, Request
// and Voice. The message target and command processor only keep this object as their host; none of
// its host methods runs during construction. A whois host that FromHost cannot turn into a site
// falls back to a default TWhoisSite.
TChatWiring::TChatWiring(const TMainFormParts& parts, const QString& whoisHost)
    : Parts(parts), Chat(parts.Chat), Icons(std::make_unique<TTreeIcons>()),
      FriendsPanel(std::make_unique<TFriendsTree>(*parts.Widgets.FriendsTreeView, *Icons)),
      GroupsPanel(
          std::make_unique<TGroupsTree>(*parts.Widgets.GroupsTreeView, *Icons, Chat, parts.Prompt)),
      PopupMenus(std::make_unique<TPopupMenus>(parts.Actions, Chat, *FriendsPanel, *GroupsPanel)),
      MessageTarget(static_cast<TMessageTarget::THost&>(*this)),
      CommandLine(static_cast<TCommandProcessor::THost&>(*this)),
      EngineNames(std::make_unique<TIgnoreList::TEngineNames>(Chat)),
      Ignored(std::make_unique<TIgnoreList>(
          *FriendsPanel, *EngineNames, [this](const QString& t) { Parts.Form.AddSystemLine(t); })),
      // The client tag depends only on the program's version, so it is built once; outgoing
      // messages put it in front when NewSignMessages is on.
      ClientTagText(FormatClientTag(QStringLiteral(TESSRA_VERSION))),
      BlobStore(parts.Widgets.OutputMemo->Limit()), Request(Ticks),
      // No sound output yet: voice blobs are looked up (and a missing file reported) only.
      Voice(std::make_unique<TVoicePlayer>(nullptr)),
      ReferenceParsers(std::make_unique<TReferences>(BlobStore, Request, Voice.get())),
      LinkDispatcher(std::make_unique<TLinkDispatcher>(BlobStore, SafeUrls)),
      WhoisPresenter(std::make_unique<TWhoisPresenter>(
          Chat, parts.Prompt, &parts.Form,
          TWhoisSite::FromHost(whoisHost).value_or(TWhoisSite()))) {
  // The opener is set after the member list because SafeUrls is a plain member built with its
  // defaults.
  SafeUrls.Opener = TSafeUrl::DesktopOpener();
  const TMainWidgets& w = Parts.Widgets;
  // The attacher gets the window pieces it needs as one bundle, moved in once.
  TReferenceAttacher::TParts attach;
  attach.Window = &Parts.Form;
  attach.AttachAction = Parts.Actions.AttachAction;
  attach.RefListView = w.RefListView;
  attach.Input = w.InputEdit;
  attach.Prompt = &Parts.Prompt;
  // The color menu is asked each time the attacher needs a default color, so nothing is copied
  // here.
  attach.DefaultColor = [&w] { return w.ColorMenu->DefaultColor(); };
  attach.TypingColorRestored = [&w] { w.ColorMenu->FollowInput(); };
  attach.ErrorLine = [this](const QString& message) { Parts.Form.AddErrorLine(message); };
  Attacher = std::make_unique<TReferenceAttacher>(std::move(attach));
}

TChatWiring::~TChatWiring() = default;

// The settings are built again on every call, so a change to ParseEmoticons or to the console's
// background color applies to the next received message.
QString TChatWiring::ReceivedToMarkup(QByteArrayView message, const TBlob* blob,
                                      const std::optional<QColor>& color) const {
  TReplaceLiteralsSettings settings;
  settings.ParseEmoticons = Parts.Settings.ParseEmoticons;
  settings.BackgroundColor = Parts.Widgets.OutputMemo->Color();
  return tessra::ReplaceLiterals(message, blob, color, settings, ReferenceParsers.get());
}

void TChatWiring::Wire() {
  // Parts.Presenter is dereferenced here and not later, so the presenter must exist before Wire
  // runs. The other wiring steps only store lambdas that reach the presenter and lifecycle when
  // they are called.
  Parts.Presenter->IsIgnored = [this](const QString& name) { return Ignored->IsIgnored(name); };
  WireTrees();
  WireMenus();
  WireInput();
  WireIgnoreActions();
  WireReferences();
  WireLinks();
  WireConsole();
}

// Every query of the panels and menus goes through the message target.
void TChatWiring::WireTrees() {
  FriendsPanel->QueryChar = [this](const QString& name) { MessageTarget.QueryChar(name); };
  TGroupsTree& groups = *GroupsPanel;
  // Read from the lifecycle on each call, so the tree always sees the character that is logged in
  // at that moment.
  groups.CurrentChar = [this] { return Parts.Lifecycle->CurrentChar; };
  groups.MutedChannels = [this] { return MutedChannelList; };
  // Muted channels are written only when a character is logged in and a registry exists; otherwise
  // the list is dropped without any message.
  groups.SaveMutedChannels = [this](const QStringList& channels) {
    const QString charName = Parts.Lifecycle->CurrentChar;
    if (!charName.isEmpty() && Parts.Registry != nullptr) {
      tessra::SaveMutedChannels(*Parts.Registry, charName, channels);
    }
  };
  groups.AddPrivateLeaveLine = [this](const QString& group, const QString& name) {
    Parts.Presenter->AddPrivateLeaveLine(group, name);
  };
  groups.QueryPublic = [this](const QString& name) { MessageTarget.QueryPublic(name); };
  groups.QueryPrivate = [this](const QString& name) { MessageTarget.QueryPrivate(name); };
  // The comparison ignores case: with the private group "Raiders" as the target, "raiders" counts
  // as the target.
  groups.IsPrivateTarget = [this](const QString& name) {
    return MessageTarget.TargetType() == TTargetType::ttPrivate &&
           MessageTarget.TargetName().compare(name, Qt::CaseInsensitive) == 0;
  };
  // Hands the current target's own name to PrivateGroupRemoved, whichever private group that is.
  groups.ClearTarget = [this] { MessageTarget.PrivateGroupRemoved(MessageTarget.TargetName()); };
}

void TChatWiring::WireMenus() {
  PopupMenus->CurrentChar = [this] { return Parts.Lifecycle->CurrentChar; };
  PopupMenus->Whois = [this](const QString& name) { WhoisPresenter->StartWhois(name); };
  WhoisPresenter->AddOutputLine = [this](const QString& text, const QColor& color, bool stamp) {
    Parts.Form.AddOutputLine(text, color, stamp);
  };
  WhoisPresenter->AddErrorLine = [this](const QString& text) { Parts.Form.AddErrorLine(text); };
  // Resolved against the form's palette on every call, so the value color follows both the font
  // setting and the palette.
  WhoisPresenter->ValueColor = [this] {
    return ResolveColorCode(Parts.Settings.OutputMemoFont.Color, Parts.Form.palette());
  };
  PopupMenus->QueryChar = [this](const QString& name) { MessageTarget.QueryChar(name); };
  PopupMenus->Query = [this](const QString& name) { MessageTarget.Query(name); };
  PopupMenus->ConsoleMouseLeave = [this] { Parts.Widgets.OutputMemo->MouseLeave(); };
}

void TChatWiring::WireInput() {
  TInputEdit& input = *Parts.Widgets.InputEdit;
  // The attacher converts the input's whole document into the mark-up that is sent.
  input.ToMarkup = [this](TInputEdit& sender) {
    return Attacher->InputToMarkup(*sender.document());
  };
  // The input line decides whether a line is a command or a message; commands go to the command
  // processor and messages to the message target.
  input.OnCommand = [this](TInputEdit&, const QString& markup) {
    CommandLine.ExecuteCommand(markup);
  };
  input.OnMessage = [this](TInputEdit&, const QString& markup) { MessageTarget.Send(markup); };
  // A reset of the typing color is reflected in the color menu so that both show the same color.
  input.OnTypingColorReset = [this](TInputEdit&, const QColor& color) {
    Parts.Widgets.ColorMenu->SetInputColor(color);
  };
}

void TChatWiring::WireIgnoreActions() {
  TMainActions& a = Parts.Actions;
  // Ignore and Unignore return a name, and that name becomes the menu's popup character.
  connect(a.IgnoreAction, &QAction::triggered, this,
          [this] { PopupMenus->PopupChar = Ignored->Ignore(PopupMenus->PopupChar); });
  connect(a.UnIgnoreAction, &QAction::triggered, this,
          [this] { PopupMenus->PopupChar = Ignored->Unignore(PopupMenus->PopupChar); });
  // A cancelled folder dialog returns an empty string, and then no file is read. Otherwise the
  // file IgnoreList.bin in the chosen folder is merged.
  connect(a.MergeIgnorelistAction, &QAction::triggered, this, [this] {
    const QString folder = BrowseIgnoreFolder(QStringLiteral("Merge Ignore List"));
    if (!folder.isEmpty()) {
      Ignored->LoadIgnoreList(JoinIgnorePath(folder, QStringLiteral("IgnoreList.bin")));
    }
  });
  connect(a.ExportIgnorelistAction, &QAction::triggered, this, [this] {
    const QString folder = BrowseIgnoreFolder(QStringLiteral("Export Ignore List"));
    if (!folder.isEmpty()) {
      Ignored->SaveIgnoreList(JoinIgnorePath(folder, QStringLiteral("IgnoreList.bin")));
    }
  });
}

// The reference steps of received text, the addresses they open and the voice blobs they play.
void TChatWiring::WireReferences() {
  ReferenceParsers->OnShowTextReference = [this](TReferences*, const TTextBlob& blob) {
    LinkDispatcher->ShowTextReference(blob);
  };
  SafeUrls.OnRefused = [this](TSafeUrl*, const QString& line) { Parts.Form.AddErrorLine(line); };
  // Both settings are read at each call, so toggling sounds or moving the directory takes effect
  // without rewiring.
  Voice->PlaySounds = [this] { return Parts.Settings.PlaySounds; };
  Voice->VeyraDirectory = [this] { return Parts.Settings.VeyraDirectory; };
  Voice->OnErrorLine = [this](TVoicePlayer*, const QString& line) {
    Parts.Form.AddErrorLine(line);
  };
}

// Where a click on a console link goes.
void TChatWiring::WireLinks() {
  TLinkActions& links = LinkDispatcher->Actions;
  links.QueryChar = [this](const QString& name) { MessageTarget.QueryChar(name); };
  links.QueryPublic = [this](const QString& name) { MessageTarget.QueryPublic(name); };
  links.QueryPrivate = [this](const QString& name) { MessageTarget.QueryPrivate(name); };
  links.ShowCharPopup = [this](const QString& name, const QPoint& at) {
    PopupMenus->ShowCharPopup(name, at);
  };
  links.SetPopupCharGroup = [this](const QString& group) { PopupMenus->PopupCharGroup = group; };
  links.ShowPrivCharPopup = [this](const QString& name, const QPoint& at) {
    PopupMenus->ShowPrivCharPopup(name, at);
  };
  links.ShowPublicPopup = [this](const QString& group, const QPoint& at) {
    PopupMenus->ShowPublicPopup(group, at);
  };
  links.ShowPrivatePopup = [this](const QString& group, const QPoint& at) {
    PopupMenus->ShowPrivatePopup(group, at);
  };
  TChatConsole& console = *Parts.Widgets.OutputMemo;
  // Turns a position in the console's viewport into screen coordinates for the popup menus.
  links.MapToGlobal = [&console](const QPoint& pos) {
    return console.viewport()->mapToGlobal(pos);
  };
  links.EndHover = [&console] { console.MouseLeave(); };
  links.ShowReference = [this](const QString& text) { ShowReferenceText(text); };
  links.ShowMessage = [this](const QString& text) { Parts.Prompt.Information(&Parts.Form, text); };
  LinkDispatcher->ItemDb = [this] { return Parts.Settings.ItemDb; };
}

void TChatWiring::WireConsole() {
  TChatConsole& console = *Parts.Widgets.OutputMemo;
  // The link under the pointer is taken from the console when the button is released and passed on
  // with the button, the modifiers and the position.
  console.OnMouseUp = [this, &console](TChatConsole*, Qt::MouseButton button,
                                       Qt::KeyboardModifiers modifiers, int x, int y) {
    LinkDispatcher->MouseUp(button, modifiers, x, y, console.LinkInformation());
  };
  // Every address the console opens goes through SafeUrls, which reports a refusal as an error
  // line.
  console.SetUrlOpener([this](const QUrl& url) { return SafeUrls.Open(url); });
  // The wheel over the console scrolls it in proportion to the turn, whatever its size.
  console.viewport()->installEventFilter(this);
}

// Only the console and input callbacks are cut here. The tree, menu and link callbacks stay set,
// because those objects are owned by this class and are destroyed with it.
void TChatWiring::Unwire() {
  // A look-up still running is abandoned: its answer would reach a window that is going.
  WhoisPresenter->Lookups().Abandon();
  TChatConsole& console = *Parts.Widgets.OutputMemo;
  // The filter is removed first, so a wheel event can no longer reach a wiring that is going.
  console.viewport()->removeEventFilter(this);
  console.OnMouseUp = nullptr;
  console.SetUrlOpener(nullptr);
  TInputEdit& input = *Parts.Widgets.InputEdit;
  input.ToMarkup = nullptr;
  input.OnCommand = nullptr;
  input.OnMessage = nullptr;
  input.OnTypingColorReset = nullptr;
}

void TChatWiring::LoadMutedChannels(const QString& charName) {
  // Without a registry the list becomes empty, so no channel counts as muted.
  MutedChannelList = Parts.Registry != nullptr
                         ? tessra::LoadMutedChannels(*Parts.Registry, charName)
                         : QStringList();
}

bool TChatWiring::eventFilter(QObject* watched, QEvent* event) {
  // Only wheel events on the console's viewport are handled. Returning true consumes them, so the
  // console's own scrolling does not move it a second time. WheelRemainder carries the part that
  // has not yet scrolled from one event to the next.
  if (watched == Parts.Widgets.OutputMemo->viewport() && event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    FormMouseWheel(*Parts.Widgets.OutputMemo, wheel->globalPosition().toPoint(),
                   wheel->angleDelta().y(), WheelRemainder);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// A snapshot of the three ignore-file settings, taken when the list is loaded or saved.
TIgnoreFileSettings TChatWiring::IgnoreFileSettings() const {
  const TSettings& s = Parts.Settings;
  TIgnoreFileSettings settings;
  settings.IgnoreMode = s.IgnoreMode;
  settings.VeyraDirectory = s.VeyraDirectory;
  settings.IgnoreAllFolder = s.IgnoreAllFolder;
  return settings;
}

QString TChatWiring::BrowseIgnoreFolder(const QString& caption) const {
  // The dialog opens in the Veyra directory and lets the user pick folders only.
  QFileDialog dialog(&Parts.Form, caption, Parts.Settings.VeyraDirectory);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // Both a cancelled dialog and an empty selection give an empty string, which the callers treat
  // as cancel.
  if (Parts.Prompt.ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return QString();
  }
  return dialog.selectedFiles().constFirst();
}

void TChatWiring::LoadIgnoreList(const QString& charName) {
  // Nothing is read unless the engine is logged in and the IgnoreList setting is on. The account
  // is the last user in the settings.
  if (Chat.State() != TChatState::csLoggedIn || !Parts.Settings.IgnoreList) {
    return;
  }
  Ignored->LoadForCharacter(IgnoreFileSettings(), Parts.Settings.LastUser, charName);
}

void TChatWiring::ResolveIgnoredIds() {
  // Resolving runs only when a loaded file left ids that are still unknown.
  if (!Ignored->PendingIds().empty()) {
    Ignored->ResolvePendingIds();
  }
}

void TChatWiring::SaveIgnoreList() {
  if (Chat.State() != TChatState::csLoggedIn || !Parts.Settings.IgnoreList) {
    return;
  }
  const QString account = Parts.Settings.LastUser;
  // The character comes from the logins store for the account, not from the lifecycle's current
  // character.
  const QString charName = Parts.Logins->GetLastCharacter(account);
  // Runs while the window is destroyed: a failure is a line, never an escaping exception.
  try {
    Ignored->SaveForCharacter(IgnoreFileSettings(), account, charName);
  } catch (const std::exception& e) {
    Parts.Form.AddErrorLine(QString::fromUtf8(e.what()));
  }
}

// The viewer is made on the first reference and kept (closing it only hides it) until the window
// goes.
void TChatWiring::ShowReferenceText(const QString& text) {
  // The host is created before the viewer because the viewer keeps a reference to it. The item
  // database is read from the settings each time the viewer asks.
  if (!Viewer) {
    ViewerHost = std::make_unique<TReferenceViewerHost>(Parts.Form, Chat, CommandLine);
    Viewer =
        std::make_unique<TNewTextRefForm>(*ViewerHost, Request, SafeUrls, QString(), &Parts.Form);
    Viewer->ItemDb = [this] { return Parts.Settings.ItemDb; };
  }
  Viewer->ShowReference(text);
}

// ----------------------------------------------------------- message target

void TChatWiring::SetTarget(const QString& caption) {
  Parts.Form.SetTarget(caption);
}

void TChatWiring::FocusInput() {
  Parts.Widgets.InputEdit->setFocus();
}

bool TChatWiring::HasPublicGroup(const QString& name) const {
  // The name is encoded to the engine's bytes and looked up in the engine's public group list; any
  // index at or above 0 means the group exists.
  return Chat.GroupList().IndexOf(EncodeChatBytes(name)) >= 0;
}

bool TChatWiring::HasPrivateGroup(const QString& name) const {
  // Private groups are known only through the group tree's nodes.
  return GroupsPanel->FindPrivateNode(name) != nullptr;
}

void TChatWiring::ListenGroup(const QString& name) {
  GroupsPanel->ListenGroup(name);
}

void TChatWiring::SendComposed(
    const QString& text, const std::function<void(const QByteArray&, const TTextBlob*)>& send) {
  // With NewSignMessages on, sending "hi" composes the client tag followed by "hi"; with it off,
  // the prefix is empty.
  const QString prefix = Parts.Settings.NewSignMessages ? ClientTagText : QString();
  // This function owns the blob until it returns, so the pointer handed to send stays valid for
  // the whole send.
  const std::unique_ptr<TTextBlob> blob = Attacher->ReferenceBlob();
  // A send may wait for the server in a nested event loop, and the window can go meanwhile.
  struct TRelease {
    // A QPointer becomes null if the attacher is destroyed during the send, and the release is
    // then skipped. Because it runs in a destructor, the release also happens when send throws. It
    // is armed only when a blob was attached, and it runs before the blob itself is destroyed.
    QPointer<TReferenceAttacher> Owner;
    ~TRelease() {
      if (Owner) {
        Owner->ReleaseAttachment();
      }
    }
  } release{blob ? Attacher.get() : nullptr};
  send(ComposeOutgoingMessage(prefix, text), blob.get());
}

void TChatWiring::SendTell(const QString& name, const QString& text) {
  // The lambda captures by reference, which holds because SendComposed calls it before it returns.
  SendComposed(text, [&](const QByteArray& bytes, const TTextBlob* blob) {
    Chat.SendTell(EncodeChatBytes(name), RawBytes(bytes), blob);
  });
  // The echo shows the tell as it was sent, without the client tag.
  Parts.Presenter->AddSentTellLine(name, PrepareOutgoingText(text), nullptr);
  // The callback is optional. Only tells pass true; public and private group messages pass false.
  if (OnMessageSent) {
    OnMessageSent(true);
  }
}

void TChatWiring::SendPublic(const QString& groupName, const QString& text) {
  SendComposed(text, [&](const QByteArray& bytes, const TTextBlob* blob) {
    Chat.SendGroup2(EncodeChatBytes(groupName), RawBytes(bytes), blob);
  });
  if (OnMessageSent) {
    OnMessageSent(false);
  }
}

void TChatWiring::SendPrivate(const QString& groupName, const QString& text) {
  SendComposed(text, [&](const QByteArray& bytes, const TTextBlob* blob) {
    Chat.PrivateGroupMessage(EncodeChatBytes(groupName), RawBytes(bytes), blob);
  });
  if (OnMessageSent) {
    OnMessageSent(false);
  }
}

void TChatWiring::AddSystemLine(const QString& text) {
  Parts.Form.AddSystemLine(text);
}

// --------------------------------------------------------------- commands

QString TChatWiring::ReplaceLiterals(const QString& text) {
  // Text typed by the user is encoded and run through the received-text steps, without a blob and
  // without a color.
  return ReceivedToMarkup(EncodeChatText(text), nullptr, std::nullopt);
}

QString TChatWiring::LastTellSender() const {
  return Parts.Presenter->LastTellSender();
}

QString TChatWiring::CurrentChar() const {
  return Parts.Lifecycle->CurrentChar;
}

void TChatWiring::AddFRiend(const QString& name, bool accepted) {
  // Names are encoded to the engine's bytes before any friend call.
  Chat.AddFRiend(EncodeChatBytes(name), accepted);
}

void TChatWiring::RemoveFriend(const QString& name) {
  Chat.RemoveFriend(EncodeChatBytes(name));
}

void TChatWiring::Query(const QString& name) {
  MessageTarget.Query(name);
}

bool TChatWiring::QueryGroup(const QString& name) {
  return MessageTarget.QueryGroup(name);
}

void TChatWiring::Whois(const QString& name) {
  WhoisPresenter->StartWhois(name);
}

void TChatWiring::SetAway(const QString& line) {
  Parts.Away->System().SetAway(line);
}

void TChatWiring::SetBack() {
  Parts.Away->System().SetBack();
}

void TChatWiring::ClearConsole() {
  Parts.Widgets.OutputMemo->Clear();
}

void TChatWiring::Ignore(const QString& name) {
  // Does the same as the menu action, but for the given name instead of the popup character.
  PopupMenus->PopupChar = Ignored->Ignore(name);
}

void TChatWiring::Unignore(const QString& name) {
  PopupMenus->PopupChar = Ignored->Unignore(name);
}

} // namespace tessra
