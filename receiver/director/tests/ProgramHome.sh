# Sourced by the program tests once $scratch and $artefacts are set: the program gets a home of
# its own under $scratch (settings, state, data and a private runtime folder), the artefacts
# folder is made, and $log names the program's log.
mkdir -p "$scratch/home" "$scratch/run" "$artefacts"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_STATE_HOME="$scratch/state" XDG_CONFIG_HOME="$scratch/config" \
       XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
log="$scratch/state/Tavix/telvane/tl.log"
