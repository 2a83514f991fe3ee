#pragma once

// Registers the program's pictures (splash, icons, logo). The resources live
// in a static library, whose registration the linker would otherwise drop.
void initQuilloryResources();
