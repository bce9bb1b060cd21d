// The three data tables under the game's own rules (GameTables: the same
// rules start-up applies, so every fault start-up would warn about or stop
// on fails the check), and what the car table names in the asset tree: each
// car's model template. Called by the content check's entry point.
#pragma once

namespace dl {

class ContentProblems;

void CheckTables(ContentProblems& out);

}  // namespace dl
