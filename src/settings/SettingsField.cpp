/*
 * Lists every main setting in one ordered table, pairing a stored value name with the TSettings
 * member it fills. The variant alternative chosen for each member decides how it is read and
 * written. Loading and saving both walk SettingsFields() from start to end, so this order is both
 * the write order and the read order. Hooks tagged on an entry run right after it is read. Entries
 * that depend on other values must come after the values they use.
 */
#include "settings/SettingsField.h"

#include <array>

namespace tessra {

namespace {

using S = TSettings;

// Order matters. IgnoreAllFolder comes after VeyraDirectory because its default is that value as
// read. Each hook sits on the last value it needs: StatusBarVisible after GroupPanelVisible and
// the two heights, SocksPass after the other five proxy values, LineSpacing after SmoothScrolling,
// InputEdit_Color after the four font groups and the other colours, and LogError after all the
// other logging values. Font entries are prefixes, and each expands to eight values.
const std::array kSettingsFields = {
    TSettingField{"AwayLogging", &S::AwayLogging},
    TSettingField{"AwayAutoCancel", &S::AwayAutoCancel},
    TSettingField{"AutoAway", &S::AutoAway},
    TSettingField{"AutoAwayIdle", &S::AutoAwayIdle},
    TSettingField{"AutoAwayMessage", &S::AutoAwayMessage},
    TSettingField{"PlaySounds", &S::PlaySounds},
    TSettingField{"VeyraDirectory", &S::VeyraDirectory},
    TSettingField{"IgnoreList", &S::IgnoreList},
    TSettingField{"IgnoreMode", &S::IgnoreMode},
    TSettingField{"IgnoreAllFolder", TStringDefaultingTo{&S::IgnoreAllFolder, &S::VeyraDirectory}},
    TSettingField{"GroupPanelVisible", &S::GroupPanelVisible},
    TSettingField{"GroupsTreeViewHeight", &S::GroupsTreeViewHeight},
    TSettingField{"InputPanelHeight", &S::InputPanelHeight},
    TSettingField{"StatusBarVisible", &S::StatusBarVisible, TLoadHook::kApplyLayout},
    TSettingField{"SocksProxy", &S::SocksProxy},
    TSettingField{"SocksVer5", &S::SocksVer5},
    TSettingField{"SocksHost", &S::SocksHost},
    TSettingField{"SocksPort", &S::SocksPort},
    TSettingField{"SocksUser", &S::SocksUser},
    TSettingField{"SocksPass", TPasswordField{&S::SocksPass, &S::SocksPassInKeyring, false},
                  TLoadHook::kSetProxy},
    TSettingField{"AutoReconnect", &S::AutoReconnect},
    TSettingField{"ReconnectTimes", &S::ReconnectTimes},
    TSettingField{"ReconnectDelay", &S::ReconnectDelay},
    TSettingField{"AutoLoginDimension", &S::AutoLoginDimension},
    TSettingField{"AutoLoginUser", &S::AutoLoginUser},
    TSettingField{"AutoLoginPassword",
                  TPasswordField{&S::AutoLoginPassword, &S::AutoLoginPasswordInKeyring, true}},
    TSettingField{"OnStartup", &S::OnStartup},
    TSettingField{"LastUser", &S::LastUser},
    TSettingField{"LastDimension", &S::LastDimension},
    TSettingField{"ParseEmoticons", &S::ParseEmoticons},
    TSettingField{"ParseUrls", &S::ParseUrls},
    TSettingField{"LinkNames", &S::LinkNames},
    TSettingField{"LinkGroups", &S::LinkGroups},
    TSettingField{"TimestampChat", &S::TimestampChat},
    TSettingField{"TimestampFormat", &S::TimestampFormat},
    TSettingField{"TimestampColor", &S::TimestampColor},
    TSettingField{"SmoothScrolling", &S::SmoothScrolling},
    TSettingField{"TimestampIndent", &S::TimestampIndent},
    TSettingField{"LineSpacing", &S::LineSpacing, TLoadHook::kApplyConsole},
    TSettingField{"FriendsTreeView", &S::FriendsTreeViewFont},
    TSettingField{"GroupsTreeView", &S::GroupsTreeViewFont},
    TSettingField{"OutputMemo", &S::OutputMemoFont},
    TSettingField{"InputEdit", &S::InputEditFont},
    TSettingField{"FriendsTreeView_Color", &S::FriendsTreeViewColor},
    TSettingField{"GroupsTreeView_Color", &S::GroupsTreeViewColor},
    TSettingField{"OutputMemo_Color", &S::OutputMemoColor},
    TSettingField{"InputEdit_Color", &S::InputEditColor, TLoadHook::kApplyFonts},
    TSettingField{"Logging", &S::Logging},
    TSettingField{"TimestampLogging", &S::TimestampLogging},
    TSettingField{"LoggingFolder", &S::LoggingFolder},
    TSettingField{"LogGroup", &S::LogGroup},
    TSettingField{"LogPrivate", &S::LogPrivate},
    TSettingField{"LogPrivateGroup", &S::LogPrivateGroup},
    TSettingField{"LogSystem", &S::LogSystem},
    TSettingField{"LogError", &S::LogError, TLoadHook::kSetLogging},
    TSettingField{"NewSignMessages", &S::NewSignMessages},
    TSettingField{"ItemDb", &S::ItemDb},
    TSettingField{"ItemQl", &S::ItemQl},
};

} // namespace

// A view of a static array, so the span stays valid for the whole run.
std::span<const TSettingField> SettingsFields() {
  return kSettingsFields;
}

} // namespace tessra
