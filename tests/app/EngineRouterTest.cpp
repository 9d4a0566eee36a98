#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/EngineRouter.h"
#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "settings/ScriptedPrompt.h"

namespace tessra {
namespace {

struct THandler {
  std::string Name;
  std::function<bool(const TVeyraChat&)> IsSet;
};

// clang-format off
#define TESSRA_HANDLER(name) THandler{#name, [](const TVeyraChat& c) { return bool(c.name); }}
// clang-format on

// Every event the engine raises; a new one added to the engine belongs here and in the router.
const std::vector<THandler>& EngineHandlers() {
  static const std::vector<THandler> handlers{
      TESSRA_HANDLER(OnConnect),
      TESSRA_HANDLER(OnLogin),
      TESSRA_HANDLER(OnLoginRestart),
      TESSRA_HANDLER(OnLoginError),
      TESSRA_HANDLER(OnDisconnect),
      TESSRA_HANDLER(OnSystemMessage),
      TESSRA_HANDLER(OnPrivateMessage),
      TESSRA_HANDLER(OnOfflinePrivMessage),
      TESSRA_HANDLER(OnGroupMessage),
      TESSRA_HANDLER(OnGroupListChange),
      TESSRA_HANDLER(OnFriendAdd),
      TESSRA_HANDLER(OnFriendRemove),
      TESSRA_HANDLER(OnFriendStatusChange),
      TESSRA_HANDLER(OnPrivateGroupInvite),
      TESSRA_HANDLER(OnPrivateGroupKick),
      TESSRA_HANDLER(OnPrivateGroupJoin),
      TESSRA_HANDLER(OnPrivateGroupLeave),
      TESSRA_HANDLER(OnPrivateGroupMessage),
      TESSRA_HANDLER(OnError),
      TESSRA_HANDLER(OnException),
  };
  return handlers;
}

#undef TESSRA_HANDLER

// The window routes every engine event to its parts, and the router's Detach (which the window's
// teardown runs before shutting the engine down) leaves none of them set.
TEST(EngineRouterTest, TheWindowRoutesEveryEngineEventAndDetachCutsThemAll) {
  TScriptedPrompt prompt;
  TMainForm::TOptions options;
  options.Prompt = &prompt;
  options.SavePlacement = false;
  TMainForm form(std::move(options));
  const TVeyraChat& chat = Probe(form).VeyraChat();
  for (const THandler& handler : EngineHandlers()) {
    EXPECT_TRUE(handler.IsSet(chat)) << handler.Name << " is not routed";
  }

  TEngineRouter router(form.Parts());
  router.Detach();
  for (const THandler& handler : EngineHandlers()) {
    EXPECT_FALSE(handler.IsSet(chat)) << handler.Name << " is still set";
  }
  // Routed again, as the window left them, for its own teardown.
  router.Attach();
  for (const THandler& handler : EngineHandlers()) {
    EXPECT_TRUE(handler.IsSet(chat)) << handler.Name << " is not routed again";
  }
}

} // namespace
} // namespace tessra
