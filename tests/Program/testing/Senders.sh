# The senders a program test starts, sourced by Kit.sh: the sender simulator process
# ($simulator) and the whole-road sender host ($sender_host) take the same options, print the
# same lines ("ready", then their proxies "main|ssl|tcp ... -p PORT") and serve until their
# standard input closes.
#
# start_sender <name> <program> [options...]: the sender with its lines in $scratch/<name>.out and
# its log in $scratch/<name>.err; this shell holds its input open (hold_input) until stop_sender
# or the end. Waits until it is ready; see sender_up for a sender that ends first.
declare -A sender_pid
start_sender() {
  local name=$1
  shift
  # The last sender of that name left its lines: the redirection below empties the file only once
  # the background shell runs, and until then the wait for "ready" would read the old ones.
  rm -f "$scratch/$name.in" "$scratch/$name.out" "$scratch/$name.err"
  mkfifo "$scratch/$name.in"
  without_held_inputs "$@" <"$scratch/$name.in" >"$scratch/$name.out" 2>"$scratch/$name.err" &
  sender_pid[$name]=$!
  track "${sender_pid[$name]}"
  hold_input "$name" "$scratch/$name.in"
  until_true "the sender $name to get ready" sender_up "$name"
  if [ -n "$sender_ended" ]; then
    wait "${sender_pid[$name]}" 2>/dev/null
    untrack "${sender_pid[$name]}"
    release_input "$name"
    return 1
  fi
}
# sender_up <name>: it printed "ready". A sender that ended before that fails the test at once
# with its last lines of error (a port another test took in the meantime, say), not after the
# whole bound; with senders_may_end set, start_sender returns 1 instead (sender_ended is set).
sender_up() {
  sender_ended=
  grep -q '^ready' "$scratch/$1.out" && return 0
  kill -0 "${sender_pid[$1]}" 2>/dev/null && return 1
  grep -q '^ready' "$scratch/$1.out" && return 0
  [ -n "${senders_may_end:-}" ] ||
    fail "the sender $1 ended before it was ready: $(tail -5 "$scratch/$1.err" | tr '\n' ' ')"
  sender_ended=1
}
# sender_port <name> <main|ssl|tcp>: the port of that proxy of the sender.
sender_port() {
  local port
  port=$(sed -n "s/^$2 .* -p \\([0-9][0-9]*\\).*/\\1/p" "$scratch/$1.out" | head -1)
  [ -n "$port" ] || fail "no $2 port in the proxies of $1: $(cat "$scratch/$1.out")"
  echo "$port"
}
# tell <name> <command>: a line to the sender's console; said <name> <line>: the sender printed it.
tell() { echo "$2" >&"${held_input[$1]}"; }
said() { grep -q -x -F -- "$2" "$scratch/$1.out"; }
# stop_sender <name> [signal]: closes its input and ends it (TERM unless a signal is given).
stop_sender() {
  local name=$1 signal=${2:-TERM}
  kill -CONT "${sender_pid[$name]}" 2>/dev/null
  kill "-$signal" "${sender_pid[$name]}" 2>/dev/null
  wait "${sender_pid[$name]}" 2>/dev/null
  untrack "${sender_pid[$name]}"
  release_input "$name"
}

# hold_input <name> <fifo>: this shell holds the fifo open for writing (${held_input[<name>]} is
# the descriptor), so that the process reading it runs until release_input <name> or the end.
# No process the kit starts holds such an input: closing it ends its reader's input alone.
declare -A held_input
hold_input() {
  local fd
  exec {fd}>"$2"
  held_input[$1]=$fd
}
release_input() {
  local fd=${held_input[$1]:-}
  [ -z "$fd" ] || exec {fd}>&-
  unset "held_input[$1]"
}
# without_held_inputs <command...> &: runs the command in the background without the inputs this
# shell holds. Only ever started with "&": the function's own process, which bash forks for it,
# becomes the command, so $! is the command's id.
without_held_inputs() {
  local fd
  for fd in "${held_input[@]}"; do
    exec {fd}>&-
  done
  exec "$@"
}

# connection_file <file> <host:port>: a connection file whose session 0 connects on start-up to
# the sender as "tester" with the password "secret".
connection_file() {
  cat >"$1" <<CONNECTION
Telvane.Session.0.IsConnectOnStartup=1
Telvane.Session.0.Hostname=$2
Telvane.Session.0.Username=tester
Telvane.Session.0.Password=secret
Telvane.Session.0.PasswordFormat=Clear
CONNECTION
}
