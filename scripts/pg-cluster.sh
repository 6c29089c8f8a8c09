#!/usr/bin/env bash
# A PostgreSQL primary with two hot standbys (streaming replication) on 127.0.0.1, for trying many desks on one
# directory and for the tests. Debian 12's PostgreSQL 15; as root the servers run as the postgres user.
#
# usage: pg-cluster.sh ACTION [MEMBER]
#   start              set the cluster up (once) and start every member; prints where they listen
#   start MEMBER       start one member again (after stop or kill; a standby catches up by itself)
#   stop [MEMBER]      stop one member (fast shutdown); without MEMBER stop all and delete the cluster
#   status [MEMBER]    whether each member runs, its role, and the standbys the primary streams to
#   kill MEMBER        SIGKILL the member's server and all its processes (a crash: connections are reset)
#   freeze MEMBER      SIGSTOP them (the server keeps every connection and answers nothing); thaw: SIGCONT
#   env                print the cluster's settings (the file cluster.env)
# MEMBER is primary, standby1 or standby2.
#
# Environment:
#   DIRDESK_CLUSTER_STATE    where cluster.env is written (default /tmp/dirdesk-cluster); the servers' data live
#                            in a directory of their own under /tmp that cluster.env names (DIR=)
#   DIRDESK_CLUSTER_PORTS    the ports of primary, standby1, standby2 (default: the first free of 55440 55441
#                            55442, 55450 ..., tried in steps of ten)
#   DIRDESK_CLUSTER_OPTIONS  further server settings for every member, e.g. "-c fsync=off" (the tests use it);
#                            given at set-up, kept in cluster.env for every later start
set -euo pipefail

action=${1:-}
member=${2:-}
state=${DIRDESK_CLUSTER_STATE:-/tmp/dirdesk-cluster}
members=(primary standby1 standby2)

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$PGBIN" ]; then
    echo "PostgreSQL server binaries not found (install the postgresql package)" >&2
    exit 1
fi

dir=""
[ -f "$state/cluster.env" ] && dir=$(sed -n 's/^DIR=//p' "$state/cluster.env")

die() {
    echo "pg-cluster: $*" >&2
    exit 1
}

# The server programs refuse to run as root and to start in a working directory they cannot enter.
as_owner() {
    if [ "$(id -u)" = 0 ]; then (cd "$dir" && runuser -u postgres -- "$@"); else (cd "$dir" && "$@"); fi
}

port_of() {
    sed -n "s/^$(echo "$1" | tr '[:lower:]' '[:upper:]')_PORT=//p" "$state/cluster.env"
}

check_member() {
    case "$1" in
    primary | standby1 | standby2) ;;
    *) die "unknown member '$1' (primary, standby1 or standby2)" ;;
    esac
    [ -n "$dir" ] && [ -d "$dir/$1" ] || die "no cluster set up in $state (run: $0 start)"
}

# Whether a process runs; a killed one nobody has reaped yet is gone all the same.
alive() {
    [ -d "/proc/$1" ] && [ "$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null)" != Z ]
}

# The member's server and every process it started.
member_pids() {
    local pidfile="$dir/$1/postmaster.pid" postmaster
    [ -f "$pidfile" ] || return 0
    postmaster=$(head -1 "$pidfile")
    alive "$postmaster" || return 0
    echo "$postmaster"
    pgrep -P "$postmaster" || true
}

signal_member() {
    local pids
    pids=$(member_pids "$1")
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -"$2" $pids 2>/dev/null || true
}

running() {
    [ -n "$(member_pids "$1")" ]
}

start_member() {
    running "$1" && return 0
    local options
    options=$(sed -n 's/^OPTIONS=//p' "$state/cluster.env")
    # A killed server leaves its lock files behind. The server ignores those of a process that is gone, but not
    # of one that is gone and not yet reaped (a zombie, where orphans are reaped late), so they go here.
    rm -f "$dir/$1/postmaster.pid" "$dir/.s.PGSQL.$(port_of "$1").lock"
    as_owner "$PGBIN/pg_ctl" -D "$dir/$1" -l "$dir/$1.log" -w -t 120 -o "$options" start 2>&1 >/dev/null |
        grep -v 'another server might be running' >&2 || true
    running "$1" || { tail -20 "$dir/$1.log" >&2; die "$1 did not start"; }
}

stop_member() {
    signal_member "$1" CONT
    running "$1" || return 0
    as_owner "$PGBIN/pg_ctl" -D "$dir/$1" -m fast -w -t 60 stop >/dev/null
}

psql_primary() {
    as_owner "$PGBIN/psql" -X -q -A -t -h 127.0.0.1 -p "$(port_of primary)" -U postgres -d postgres -c "$1"
}

port_free() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

remove_cluster() {
    local m
    if [ -n "$dir" ] && [ -d "$dir" ]; then
        for m in "${members[@]}"; do
            signal_member "$m" CONT
            if running "$m"; then as_owner "$PGBIN/pg_ctl" -D "$dir/$m" -m immediate -w stop >/dev/null 2>&1 || true; fi
        done
        rm -rf "$dir"
    fi
    rm -f "$state/cluster.env"
    dir=""
}

# Settings every member shares. The standby settings are read only while a server runs as a standby.
write_settings() {
    cat >>"$dir/primary/postgresql.conf" <<CONF

# dirdesk cluster (scripts/pg-cluster.sh)
listen_addresses = '127.0.0.1'
unix_socket_directories = '$dir'
wal_level = replica
max_wal_senders = 10
max_replication_slots = 10
hot_standby = on
# A standby tells the primary which rows its running searches still read, so that the primary's vacuum after a
# refresh does not remove them and replaying that vacuum cancels no search.
hot_standby_feedback = on
# A refresh replaces the tables under an exclusive lock; a standby delays replaying that lock while a desk's
# statement still reads the old table, up to this long, rather than cancel it. Longer than a desk's longest
# statement (the alias's timeout, 20 s by default), so a desk's search is never cancelled by replay.
max_standby_streaming_delay = 30s
wal_receiver_status_interval = 1s
log_connections = on
log_line_prefix = '%m [%p] '
CONF
}

setup() {
    local ports p m i
    mkdir -p "$state"
    if [ -n "${DIRDESK_CLUSTER_PORTS:-}" ]; then
        read -r -a ports <<<"$DIRDESK_CLUSTER_PORTS"
        [ ${#ports[@]} = 3 ] || die "DIRDESK_CLUSTER_PORTS needs three ports"
        for p in "${ports[@]}"; do port_free "$p" || die "port $p is taken"; done
    else
        ports=()
        for p in 55440 55450 55460 55470 55480; do
            if port_free "$p" && port_free $((p + 1)) && port_free $((p + 2)); then
                ports=("$p" $((p + 1)) $((p + 2)))
                break
            fi
        done
        [ ${#ports[@]} = 3 ] || die "no three free ports for the cluster"
    fi
    dir=$(mktemp -d /tmp/dirdesk-cluster.XXXXXXXX)
    chmod 755 "$dir"
    if [ "$(id -u)" = 0 ]; then chown postgres: "$dir"; fi
    cat >"$state/cluster.env" <<ENV
DIR=$dir
HOST=127.0.0.1
PRIMARY_PORT=${ports[0]}
STANDBY1_PORT=${ports[1]}
STANDBY2_PORT=${ports[2]}
USER=postgres
OPTIONS=${DIRDESK_CLUSTER_OPTIONS:-}
ENV
    as_owner "$PGBIN/initdb" -D "$dir/primary" -U postgres -A trust --locale=C.UTF-8 --encoding=UTF8 \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; remove_cluster; die "initdb failed"; }
    write_settings
    echo "port = ${ports[0]}" >>"$dir/primary/postgresql.conf"
    start_member primary
    i=1
    for m in standby1 standby2; do
        # -R writes the connection to the primary and standby.signal; the slot keeps the WAL a standby has not
        # received yet, so one that was down catches up however long the refresh it missed.
        as_owner "$PGBIN/pg_basebackup" -h 127.0.0.1 -p "${ports[0]}" -U postgres -D "$dir/$m" -R -X stream \
            -C -S "$m" --checkpoint=fast >"$dir/$m.basebackup.log" 2>&1 ||
            { cat "$dir/$m.basebackup.log" >&2; remove_cluster; die "base backup for $m failed"; }
        as_owner sed -i "s/^port = .*/port = ${ports[$i]}/" "$dir/$m/postgresql.conf"
        as_owner sed -i "s/^primary_conninfo = '/primary_conninfo = 'application_name=$m /" \
            "$dir/$m/postgresql.auto.conf"
        start_member "$m"
        i=$((i + 1))
    done
    for _ in $(seq 1 600); do
        [ "$(psql_primary "SELECT count(*) FROM pg_stat_replication WHERE state = 'streaming'")" = 2 ] && return 0
        sleep 0.1
    done
    die "the standbys do not stream from the primary"
}

status_member() {
    local m=$1 role=""
    if ! running "$m"; then
        echo "$m: stopped (port $(port_of "$m"))"
        return 0
    fi
    if [ -f "$dir/$m/standby.signal" ]; then role=standby; else role=primary; fi
    if [ "$(ps -o stat= -p "$(head -1 "$dir/$m/postmaster.pid")" | cut -c1)" = T ]; then role="$role, frozen"; fi
    echo "$m: running as $role on 127.0.0.1:$(port_of "$m")"
}

case "$action" in
start)
    if [ -n "$member" ]; then
        check_member "$member"
        start_member "$member"
    elif [ -n "$dir" ] && [ -d "$dir/primary" ]; then
        for m in "${members[@]}"; do start_member "$m"; done
    else
        remove_cluster
        setup
    fi
    if [ -z "$member" ]; then
        echo "cluster in $dir: primary 127.0.0.1:$(port_of primary), standbys 127.0.0.1:$(port_of standby1)" \
            "and 127.0.0.1:$(port_of standby2); settings in $state/cluster.env"
    fi
    ;;
stop)
    if [ -n "$member" ]; then
        check_member "$member"
        stop_member "$member"
    else
        remove_cluster
        echo "cluster stopped and removed"
    fi
    ;;
status)
    [ -n "$dir" ] && [ -d "$dir" ] || die "no cluster set up in $state"
    if [ -n "$member" ]; then check_member "$member"; status_member "$member"; else
        for m in "${members[@]}"; do status_member "$m"; done
        if running primary && [ "$(ps -o stat= -p "$(head -1 "$dir/primary/postmaster.pid")" | cut -c1)" != T ]; then
            psql_primary "SELECT 'streaming to ' || application_name || ': ' || state FROM pg_stat_replication" || true
        fi
    fi
    ;;
kill)
    check_member "$member"
    pids=$(member_pids "$member")
    signal_member "$member" KILL
    # Until the processes are gone and their connections reset.
    for pid in $pids; do
        for _ in $(seq 1 200); do
            alive "$pid" || break
            sleep 0.05
        done
    done
    ;;
freeze)
    check_member "$member"
    signal_member "$member" STOP
    ;;
thaw)
    check_member "$member"
    signal_member "$member" CONT
    ;;
env)
    [ -f "$state/cluster.env" ] || die "no cluster set up in $state"
    cat "$state/cluster.env"
    ;;
*)
    sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
