// The facade linked with the product's own libraries: the generated surfaces, the accepted
// digest, the APU bridge and the edition. The synthetic cartridge is not the accepted image.
#include <gtest/gtest.h>

#include "game_host_fixture.h"

namespace {

TEST(GameHostProduct, RefusesAnImageThatIsNotTheAcceptedOne) { expect_create_refused(synthetic_cartridge()); }

}  // namespace
