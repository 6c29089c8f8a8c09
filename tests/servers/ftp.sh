#!/usr/bin/env bash
# Starts or stops a throwaway FTP server (pyftpdlib) for the tests, listening on 127.0.0.1 only.
# usage: ftp.sh start|stop STATE_DIR
# On start it writes STATE_DIR/ftp.env with FTP_HOST, FTP_PORT, FTP_USER, FTP_PASSWORD and FTP_HOME; the
# home holds the directory "all" with the two table files.
set -euo pipefail
action=$1
state=$2
mkdir -p "$state"
dir="$state/ftp"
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
    rm -rf "$dir" "$state/ftp.env"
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

home, port_file = sys.argv[1], sys.argv[2]
authorizer = DummyAuthorizer()
authorizer.add_user(os.environ["FTP_USER"], os.environ["FTP_PASSWORD"], home, perm="elr")
FTPHandler.authorizer = authorizer
FTPHandler.auth_failed_timeout = 0.1
server = FTPServer(("127.0.0.1", 0), FTPHandler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.socket.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
PY
    FTP_USER=$user FTP_PASSWORD=$password setsid "$python" "$dir/server.py" "$dir/home" "$dir/port" \
        </dev/null >"$dir/log" 2>&1 &
    echo $! >"$dir/pid"
    for _ in $(seq 100); do [ -f "$dir/port" ] && break; sleep 0.1; done
    [ -f "$dir/port" ] || { echo "FTP server did not start:" >&2; cat "$dir/log" >&2; stop_server; exit 1; }
    port=$(cat "$dir/port")
    umask 077
    cat >"$state/ftp.env" <<ENV
FTP_HOST=127.0.0.1
FTP_PORT=$port
FTP_USER=$user
FTP_PASSWORD=$password
FTP_HOME=$dir/home
ENV
    echo "FTP server started on 127.0.0.1:$port"
    ;;
stop)
    stop_server
    rm -f "$state/ftp.env"
    echo "FTP server stopped"
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
