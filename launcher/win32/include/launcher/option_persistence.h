// Per-frame persistence of the game's options and player files.
#pragma once

// Writes changed options and starts background writes of changed player files; 1 when nothing
// failed.
int persist_options();
