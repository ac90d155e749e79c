// Stub: replaced by the real implementation.
#include "batch/batch_writer.h"

namespace quendril {
void WriteBatchFile(int, const std::string&) {}
}  // namespace quendril
