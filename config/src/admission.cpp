/*
 * Decides whether a call may run, by looking up its command name and testing each grant stored for
 * it. admit consults the denied table first, then filters the allowed grants through admits, which
 * needs a matching label and a matching kind of caller. The survivors are gathered in
 * AdmittedGrants, where an empty result means refusal.
 */
#include "config/permissions.h"

namespace config {
namespace {

bool any_matches(const std::vector<LabelGlob>& globs, std::string_view label) noexcept {
  for (const LabelGlob& glob : globs) {
    if (glob.matches(label)) return true;
  }
  return false;
}

// The labels are tested before the caller's address: they are cheap, and a window outside the
// grant is refused without running a single address pattern.
bool admits(const CommandGrant& grant, std::string_view window_label, std::string_view webview_label,
            const Caller& caller) {
  // One matching label is enough, from either the webview list or the window list. An empty list
  // matches nothing.
  if (!any_matches(grant.webviews, webview_label) && !any_matches(grant.windows, window_label)) return false;
  if (const auto* remote = std::get_if<RemoteCaller>(&grant.caller)) {
    // A remote grant does not admit a local caller, and a remote caller without an address is
    // refused.
    return !caller.local && caller.url != nullptr && remote->pattern && remote->pattern->test(*caller.url);
  }
  return caller.local;
}

}  // namespace

void AdmittedGrants::push_back(const CommandGrant* grant) {
  if (spill_.empty() && size_ < kInline) {
    inline_[size_++] = grant;
    return;
  }
  // The ninth grant copies the eight inline pointers into the vector before it is appended. From
  // then on data() reads the vector, so it must hold the whole list in order.
  if (spill_.empty()) spill_.assign(inline_.begin(), inline_.end());
  spill_.push_back(grant);
  size_ = spill_.size();
}

AdmittedGrants PermissionTables::admit(std::string_view command, std::string_view window_label,
                                       std::string_view webview_label, const Caller& caller) const {
  AdmittedGrants admitted;
  // The key alone decides: a denied name is refused for every window and caller, whatever grants
  // are stored under it.
  if (!denied.empty() && denied.contains(command)) return admitted;
  auto entry = allowed.find(command);
  if (entry == allowed.end()) return admitted;
  for (const CommandGrant& grant : entry->second) {
    // The result points into the allowed table, so it must not outlive the tables or a change to
    // that entry.
    if (admits(grant, window_label, webview_label, caller)) admitted.push_back(&grant);
  }
  return admitted;
}

}  // namespace config
