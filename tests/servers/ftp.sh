#!/usr/bin/env bash
# Starts or stops a throwaway FTP server (pyftpdlib) for the tests, listening on 127.0.0.1 only.
# usage: ftp.sh start|stop STATE_DIR [slow]
# On start it writes STATE_DIR/ftp.env with FTP_HOST, FTP_PORT, FTP_USER, FTP_PASSWORD and FTP_HOME; the
# home holds the directory "all" with the two table files. With "slow" it is a second server, described in
# STATE_DIR/ftp-slow.env, that sends every reply, the greeting included, 19 s late: just within the client's
# bound for one reply.
set -euo pipefail
action=$1
state=$2
variant=${3:-}
mkdir -p "$state"
case "$variant" in
'') name=ftp; delay=0 ;;
slow) name=ftp-slow; delay=19 ;;
*) echo "unknown variant: $variant" >&2; exit 2 ;;
esac
dir="$state/$name"
env_file="$state/$name.env"
# Debian's interpreter, which has python3-pyftpdlib, whatever else comes first on PATH.
python=${DIRDESK_PYTHON:-/usr/bin/python3}

stop_server() {
    if [ -f "$dir/pid" ]; then
        pid=$(cat "$dir/pid")
        if kill "$pid" 2>/dev/null; then
            # Gone, or a zombie waiting for whoever adopted it: either way it no longer listens.
            for _ in $(seq 50); do
                proc_state=$(ps -o stat= -p "$pid" 2>/dev/null || true)
                case "$proc_state" in ''|Z*) break ;; esac
                sleep 0.1
            done
        fi
        rm -f "$dir/pid"
    fi
}

case "$action" in
start)
    "$python" -c 'import pyftpdlib' 2>/dev/null || { echo "pyftpdlib not found (install python3-pyftpdlib)" >&2; exit 1; }
    stop_server
    rm -rf "$dir" "$env_file"
    mkdir -p "$dir/home/all"
    head -c 48128 /dev/urandom >"$dir/home/all/chast_am.DB"
    head -c 20480 /dev/urandom >"$dir/home/all/firsttable_am.DB"
    user=dirdesk
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    # The password reaches the server through its environment, never its command line.
    cat >"$dir/server.py" <<'PY'
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

home, port_file, delay = sys.argv[1], sys.argv[2], float(sys.argv[3])

class Handler(FTPHandler):
    # The delay is scheduled on the server's loop, so other connections are served meanwhile.
    def respond(self, resp, *args, **kwargs):
        if delay > 0:
            self.call_later(delay, FTPHandler.respond, self, resp, *args, **kwargs)
        else:
            FTPHandler.respond(self, resp, *args, **kwargs)

authorizer = DummyAuthorizer()
authorizer.add_user(os.environ["FTP_USER"], os.environ["FTP_PASSWORD"], home, perm="elr")
Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0.1
server = FTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.socket.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
PY
    FTP_USER=$user FTP_PASSWORD=$password setsid "$python" "$dir/server.py" "$dir/home" "$dir/port" "$delay" \
        </dev/null >"$dir/log" 2>&1 &
    echo $! >"$dir/pid"
    for _ in $(seq 100); do [ -f "$dir/port" ] && break; sleep 0.1; done
    [ -f "$dir/port" ] || { echo "FTP server did not start:" >&2; cat "$dir/log" >&2; stop_server; exit 1; }
    port=$(cat "$dir/port")
    umask 077
    cat >"$env_file" <<ENV
FTP_HOST=127.0.0.1
FTP_PORT=$port
FTP_USER=$user
FTP_PASSWORD=$password
FTP_HOME=$dir/home
ENV
    echo "FTP server ($name) started on 127.0.0.1:$port"
    ;;
stop)
    stop_server
    rm -f "$env_file"
    echo "FTP server ($name) stopped"
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR [slow]" >&2
    exit 2
    ;;
esac
