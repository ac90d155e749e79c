// Where the output batch files are made when a calling script asks for a
// directory of its own: PlaceBatchFiles.
#pragma once

namespace quendril {

/// The environment variable naming the directory for the output batch files
/// that are replaced each round.
inline constexpr const char* kBatchDirectoryVariable = "QUENDRIL_BATCH_DIR";

/// With QUENDRIL_BATCH_DIR set, moves every loaded file's output batch file
/// that is replaced each round and named without a directory (the default
/// QDTEMP.BAT, or a bare *OUT name without /APP) into that directory, so no
/// scratch file is left where the menu runs. Appended files (logs) and names
/// with a directory or a drive stay as named. Without it, changes nothing.
void PlaceBatchFiles();

}  // namespace quendril
