// The LAN relay's shared state, one per process, kept in the shell's state store.
#pragma once

namespace lan {

struct LanState {};

}  // namespace lan
