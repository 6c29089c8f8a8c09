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
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$PGBIN" ]; then
    echo "PostgreSQL server binaries not found (install the postgresql package)" >&2
    exit 1
fi

as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
start)
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres: "$dir"
    as_owner "$PGBIN/initdb" -D "$dir/data" -U postgres -A trust --locale=C.UTF-8 --encoding=UTF8 >"$dir/initdb.log"
    # A free port: the first of a few candidates nobody listens on.
    port=""
    for p in 54329 54339 54349 54359 54369; do
        if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then port=$p; break; fi
    done
    [ -n "$port" ] || { echo "no free port for PostgreSQL" >&2; exit 1; }
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off" start >/dev/null
    cat >"$state/postgres.env" <<ENV
PGHOST=127.0.0.1
PGPORT=$port
PGUSER=postgres
ENV
    echo "PostgreSQL started on 127.0.0.1:$port"
    ;;
halt)
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
    ;;
resume)
    port=$(sed -n 's/^PGPORT=//p' "$state/postgres.env")
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off" start >/dev/null
    ;;
freeze|thaw)
    postmaster=$(head -1 "$dir/data/postmaster.pid")
    pids=("$postmaster")
    for status in /proc/[0-9]*/status; do
        ppid=$(sed -n 's/^PPid:[[:space:]]*//p' "$status" 2>/dev/null || true)
        [ "$ppid" = "$postmaster" ] && pids+=("$(basename "$(dirname "$status")")")
    done
    if [ "$action" = freeze ]; then kill -STOP "${pids[@]}"; else kill -CONT "${pids[@]}"; fi
    ;;
stop)
    # A cluster a failed test left frozen would never hear the stop.
    if [ -f "$dir/data/postmaster.pid" ]; then bash "$0" thaw "$state" 2>/dev/null || true; fi
    if [ -d "$dir/data" ]; then
        as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -f "$state/postgres.env"
    echo "PostgreSQL stopped"
    ;;
*)
    echo "usage: $0 start|stop|halt|resume|freeze|thaw STATE_DIR" >&2
    exit 2
    ;;
esac
