// Anchor of the game library: it always has at least this translation unit.
namespace dl {
int GameModuleAnchor() { return 0; }
}  // namespace dl
