#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster for the tests, listening on 127.0.0.1 only.
# usage: postgres.sh start|stop|halt|resume|freeze|thaw STATE_DIR
# On start it writes STATE_DIR/postgres.env with PGHOST, PGPORT and PGUSER for the tests. halt stops the server
# but keeps its data and port, resume starts it again there: the fault tests use them on a cluster of their own.
# freeze stops the server's processes (SIGSTOP) so that it keeps every connection and answers nothing; thaw lets
# them go on.
set -euo pipefail
action=$1
state=$2
mkdir -p "$state"
dir="$state/postgres"
# The cluster itself lives in a directory of its own under /tmp, named in $dir/cluster: the build tree may be
# somewhere the postgres user cannot enter (a clone under /root), and a Unix socket path must stay short.
cluster=""
[ -f "$dir/cluster" ] && cluster=$(cat "$dir/cluster")
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$PGBIN" ]; then
    echo "PostgreSQL server binaries not found (install the postgresql package)" >&2
    exit 1
fi

# Run from the cluster's directory: the server programs refuse to start in a working directory they cannot enter.
as_owner() {
    if [ "$(id -u)" = 0 ]; then (cd "$cluster" && runuser -u postgres -- "$@"); else (cd "$cluster" && "$@"); fi
}

# Sends a signal to the server and every process it started (freeze/thaw).
signal_server() {
    [ -n "$cluster" ] && [ -f "$cluster/data/postmaster.pid" ] || return 0
    local postmaster
    postmaster=$(head -1 "$cluster/data/postmaster.pid")
    # pgrep at once: a walk over /proc with a process per entry took seconds on a busy machine, longer than the
    # fault tests allow between a search's start and the freeze.
    local pids=("$postmaster")
    mapfile -t -O 1 pids < <(pgrep -P "$postmaster" || true)
    kill -"$1" "${pids[@]}" 2>/dev/null || true
}

remove_cluster() {
    # A cluster a failed test left frozen would never hear the stop.
    signal_server CONT
    if [ -n "$cluster" ] && [ -d "$cluster" ]; then
        if [ -f "$cluster/data/postmaster.pid" ]; then
            as_owner "$PGBIN/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
        fi
        rm -rf "$cluster"
    fi
    rm -rf "$dir"
    cluster=""
}

case "$action" in
start)
    remove_cluster
    mkdir -p "$dir"
    cluster=$(mktemp -d /tmp/dirdesk-pg.XXXXXXXX)
    echo "$cluster" >"$dir/cluster"
    if [ "$(id -u)" = 0 ]; then chown postgres: "$cluster"; fi
    as_owner "$PGBIN/initdb" -D "$cluster/data" -U postgres -A trust --locale=C.UTF-8 --encoding=UTF8 \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; remove_cluster; exit 1; }
    # A free port: the first of a few candidates nobody listens on.
    port=""
    for p in 54329 54339 54349 54359 54369; do
        if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then port=$p; break; fi
    done
    [ -n "$port" ] || { echo "no free port for PostgreSQL" >&2; remove_cluster; exit 1; }
    as_owner "$PGBIN/pg_ctl" -D "$cluster/data" -l "$cluster/log" -w -t 60 \
        -o "-p $port -k $cluster -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off" start >/dev/null \
        || { cat "$cluster/log" >&2; remove_cluster; exit 1; }
    cat >"$state/postgres.env" <<ENV
PGHOST=127.0.0.1
PGPORT=$port
PGUSER=postgres
ENV
    echo "PostgreSQL started on 127.0.0.1:$port"
    ;;
halt)
    as_owner "$PGBIN/pg_ctl" -D "$cluster/data" -m fast -w -t 60 stop >/dev/null
    ;;
resume)
    port=$(sed -n 's/^PGPORT=//p' "$state/postgres.env")
    as_owner "$PGBIN/pg_ctl" -D "$cluster/data" -l "$cluster/log" -w -t 60 \
        -o "-p $port -k $cluster -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off" start >/dev/null
    ;;
freeze)
    signal_server STOP
    ;;
thaw)
    signal_server CONT
    ;;
stop)
    signal_server CONT
    if [ -n "$cluster" ] && [ -d "$cluster/data" ]; then
        as_owner "$PGBIN/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    remove_cluster
    rm -f "$state/postgres.env"
    echo "PostgreSQL stopped"
    ;;
*)
    echo "usage: $0 start|stop|halt|resume|freeze|thaw STATE_DIR" >&2
    exit 2
    ;;
esac
