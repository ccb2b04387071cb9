// Ortel: the final listings (refined matrix, zero-offset summary with advice,
// calculated angles of the given reflections, cells) and the file
// "ubfrom.qev" with the refined results.
//
// ubfrom.qev is written to a temporary file beside it (channel 4) and
// renamed by the program frame when the run ends; a value that would print
// asterisks there is written in the most precise form that fits its field.
#pragma once

#include "programs/ortel/ortel_state.h"

namespace vtlo {

void Write_Final_Listing_Point(Ortel_Job& s);
void Write_Final_Listing_2D(Ortel_Job& s);
// The 18 lines of ubfrom.qev (channel 4, opened here unless the channel is
// already set) and the warning line on the listing.
void Write_Ubfrom(Ortel_Job& s);

}  // namespace vtlo
