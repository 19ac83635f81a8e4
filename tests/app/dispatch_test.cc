/*
 * Checks the lookup from command name to identifier in both directions: each listed name gives its
 * own identifier, and near misses give nothing.
 */
#include <gtest/gtest.h>

#include "dispatch/dispatch.h"

namespace telmi {
namespace {

TEST(MatchCommand, KnowsTheSeventeenNames) {
  // Several names share a length, such as telmi_signin_share and telmi_signin_state with 18 bytes
  // each, so a lookup that relied on length and a common prefix would mix them up here.
  const std::pair<std::string_view, CommandId> handled[] = {
      {"tts_stop", CommandId::TtsStop},
      {"tts_speak", CommandId::TtsSpeak},
      {"tts_available", CommandId::TtsAvailable},
      {"telmi_gate_open", CommandId::GateOpen},
      {"telmi_gate_show", CommandId::GateShow},
      {"telmi_app_ready", CommandId::AppReady},
      {"telmi_window_ctl", CommandId::WindowCtl},
      {"telmi_open_window", CommandId::OpenWindow},
      {"telmi_signin_mint", CommandId::SigninMint},
      {"telmi_update_begin", CommandId::UpdateBegin},
      {"telmi_update_chunk", CommandId::UpdateChunk},
      {"telmi_signin_share", CommandId::SigninShare},
      {"telmi_signin_state", CommandId::SigninState},
      {"telmi_signin_forget", CommandId::SigninForget},
      {"telmi_update_install", CommandId::UpdateInstall},
      {"telmi_open_app_window", CommandId::OpenAppWindow},
      {"telmi_signin_forget_here", CommandId::SigninForgetHere},
  };
  for (const auto& [name, id] : handled) EXPECT_EQ(match_command(name), id) << name;
}

TEST(MatchCommand, MatchesNothingElse) {
  // The near misses cover a changed last letter, one byte too few, one too many, other letter case
  // and surrounding blanks.
  const std::string_view others[] = {
      "fenu_devtools", "fenu_private_window", "fenu_set_options",
      "", "TTS_STOP", "Telmi_gate_open", "tts_stop ", " tts_stop", "tts_sto", "tts_stopx",
      "telmi_gate_opem", "telmi_signin_forget_her", "telmi_signin_forget_here_",
      "plugin:app|version"};
  for (const auto name : others) EXPECT_EQ(match_command(name), std::nullopt) << name;
  // The explicit length keeps the NUL in the view: tts_stop has 8 bytes and the NUL is the ninth.
  // Built from the literal alone, the view would end before it and match.
  EXPECT_EQ(match_command(std::string_view("tts_stop\0", 9)), std::nullopt);
}

}  // namespace
}  // namespace telmi
