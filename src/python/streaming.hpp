// Python faces of the streaming cut rules: sentence boundaries, the emit cut
// and its cheap pre-check, the restorer's split, the force-flush ceiling and
// the starts of private keys and tokens still arriving.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function STREAMING_CONTEXT_CUT;
extern const Function STREAMING_EMIT_POSSIBLE;
extern const Function STREAMING_RESTORER_SPLIT;
extern const Function STREAMING_LAST_BOUNDARY_INDEX;
extern const Function STREAMING_EFFECTIVE_MAX_BUFFER;
extern const Function STREAMING_UNCLOSED_JWT_OPENER_START;
extern const Function STREAMING_UNCLOSED_PEM_OPENER_START;

}  // namespace vexil::py
