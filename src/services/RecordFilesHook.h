// Routes the save record's files through the SDK middleware's file calls.
#pragma once

namespace KVSDK {

// Installs the middleware as the record's file store (done at boot, before the record is read).
void installRecordFiles();

} // namespace KVSDK
