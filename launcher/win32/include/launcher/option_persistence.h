// Per-frame persistence of the game's options and player files.
#pragma once

#include <cstdint>

// Writes changed options and starts background writes of changed player files; what failed
// (kPersistSettingsFailed, kPersistPlayerFilesFailed of launcher/option_persist.h), 0 when
// nothing did.
uint32_t persist_options();
