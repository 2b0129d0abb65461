#!/bin/sh
# Nodes on two machines sharing the BBS tree over a network file system,
# tried on one machine: a GlusterFS volume on this host mounted twice
# through FUSE, each mount standing for one machine. First the sequence
# that a client cache turns into a lost line: machine B reads an area's
# IDX, TXT and HDR (as a node listing the area does), machine A tags an
# upload, machine B tags the same file; both lines must be there. Then the
# crowd: half the nodes work through one mount, half through the other,
# each with its own node number in DOOR.SYS; every round each node tags an
# upload of its own and one of that round's file that all nodes upload,
# then stores a new caller's tag line through the door. At the end it
# reports, read through a third mount made afterwards (a machine that
# cached nothing), what arrived: the files of the sequence that carry both
# lines, the uploads whose description holds their line (with the IDX and
# HDR pointing at the same copy), and the door saves whose line the store
# gives back.
#
#   sudo sh tools/netfs-trial.sh                    # builds marq in build-netfs/
#   sudo sh tools/netfs-trial.sh --marq /path/to/marq --fdb-show /path/to/fdb-show
#
# Needs root (glusterd, FUSE mounts) and installs Debian's glusterfs-server
# and glusterfs-client when the gluster command is missing. Everything it
# makes lives under its work directory (default /srv/marq-netfs-trial) and
# is removed at the end with the volume and the mounts; a glusterd it
# started is stopped again. It is not part of tools/test.sh.
set -eu
usage="usage: sh tools/netfs-trial.sh [options]
Sets up a GlusterFS volume on this host, mounts it twice, runs through both
mounts the read-tag-tag sequence that a client cache turns into a lost line,
then parallel taggings and door saves of marq, and reports what arrived.
  --marq PATH        the marq program to try (default: built in build-netfs/)
  --fdb-show PATH    its fdb-show (default: built beside it in build-netfs/)
  --nodes N          nodes per mount (default 8)
  --rounds N         rounds of the crowd (default 20; 0: none)
  --sequence N       times the read-tag-tag sequence is tried (default 5; 0: none)
  --volume-defaults  leave the client caches as GlusterFS sets them, instead of
                     performance.quick-read, io-cache and stat-prefetch off
  --volume-option KEY=VALUE  one more volume option (may be given again;
                     after the settings, so it may also change one)
  --local            no GlusterFS: both \"mounts\" are one local directory
  --work DIR         work directory (default /srv/marq-netfs-trial)
  --keep             leave the volume, the mounts and the files in place
  -h, --help         this text"

MARQ=
FDB_SHOW=
NODES=8
ROUNDS=20
SEQUENCE=5
# The client caches that must be off for nodes on two machines to lose
# nothing (measured: tools/netfs-trial.sh's sequence and crowd, GlusterFS
# 10.3): quick-read keeps small files whole in the client for a second and
# io-cache keeps their pages, both past an open, a lock and a dropped page
# cache; md-cache (stat-prefetch) answers even a forced statx.
SAFE_OPTIONS="performance.quick-read=off performance.io-cache=off performance.stat-prefetch=off"
VOLUME_OPTIONS=$SAFE_OPTIONS
EXTRA_OPTIONS=
LOCAL=0
WORK=/srv/marq-netfs-trial
KEEP=0
VOLUME=marqtrial
while [ $# -gt 0 ]; do
    case $1 in
        --marq) MARQ=$2; shift ;;
        --fdb-show) FDB_SHOW=$2; shift ;;
        --nodes) NODES=$2; shift ;;
        --rounds) ROUNDS=$2; shift ;;
        --sequence) SEQUENCE=$2; shift ;;
        --volume-defaults) VOLUME_OPTIONS= ;;
        --volume-option) EXTRA_OPTIONS="$EXTRA_OPTIONS $2"; shift ;;
        --local) LOCAL=1 ;;
        --work) WORK=$2; shift ;;
        --keep) KEEP=1 ;;
        -h|--help) echo "$usage"; exit 0 ;;
        *) echo "netfs-trial.sh: unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
    esac
    shift
done
case $NODES$ROUNDS$SEQUENCE in
    ''|*[!0-9]*) echo "netfs-trial.sh: --nodes, --rounds and --sequence take numbers" >&2; exit 2 ;;
esac
[ "$NODES" -ge 1 ] && [ "$NODES" -le 49 ] || { echo "netfs-trial.sh: 1 to 49 nodes per mount" >&2; exit 2; }
[ "$ROUNDS" -le 99 ] || { echo "netfs-trial.sh: 0 to 99 rounds" >&2; exit 2; }
[ "$SEQUENCE" -le 99 ] || { echo "netfs-trial.sh: the sequence 0 to 99 times" >&2; exit 2; }
if [ "$(id -u)" != 0 ]; then
    echo "netfs-trial.sh: needs root (glusterd and FUSE mounts)" >&2
    exit 1
fi
SOURCE=$(cd "$(dirname "$0")/.." && pwd)

# --- the program --------------------------------------------------------
if [ -z "$MARQ" ]; then
    echo "== Building marq and fdb-show in $SOURCE/build-netfs/"
    cmake -S "$SOURCE" -B "$SOURCE/build-netfs" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARQ_TESTS=OFF >/dev/null
    cmake --build "$SOURCE/build-netfs" -j4 --target marq fdb-show make-sample-bbs >/dev/null
    MARQ=$SOURCE/build-netfs/marq
fi
BUILT=$(dirname "$MARQ")
[ -n "$FDB_SHOW" ] || FDB_SHOW=$BUILT/tools/fdb-show
MAKE_BBS=$BUILT/tools/make-sample-bbs
[ -x "$MAKE_BBS" ] || MAKE_BBS=$SOURCE/build-netfs/tools/make-sample-bbs
if [ ! -x "$MAKE_BBS" ]; then
    cmake -S "$SOURCE" -B "$SOURCE/build-netfs" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARQ_TESTS=OFF >/dev/null
    cmake --build "$SOURCE/build-netfs" -j4 --target make-sample-bbs >/dev/null
    MAKE_BBS=$SOURCE/build-netfs/tools/make-sample-bbs
fi
for f in "$MARQ" "$FDB_SHOW" "$MAKE_BBS"; do
    [ -x "$f" ] || { echo "netfs-trial.sh: $f is not a program" >&2; exit 1; }
done

# --- the volume and its two mounts -------------------------------------
MOUNT_A=$WORK/mount-a
MOUNT_B=$WORK/mount-b
MOUNT_C=$WORK/mount-c
STARTED_GLUSTERD=
cleanup() {
    if [ "$KEEP" = 1 ]; then
        echo "== Kept: volume $VOLUME, mounts $MOUNT_A $MOUNT_B $MOUNT_C, files in $WORK"
        [ -z "$STARTED_GLUSTERD" ] || echo "   and the glusterd started here, pid $STARTED_GLUSTERD"
        return
    fi
    if [ "$LOCAL" = 0 ]; then
        umount "$MOUNT_A" 2>/dev/null || true
        umount "$MOUNT_B" 2>/dev/null || true
        umount "$MOUNT_C" 2>/dev/null || true
        gluster --mode=script volume stop "$VOLUME" force >/dev/null 2>&1 || true
        gluster --mode=script volume delete "$VOLUME" >/dev/null 2>&1 || true
        if [ -n "$STARTED_GLUSTERD" ]; then
            kill "$STARTED_GLUSTERD" 2>/dev/null || true
            i=0
            while kill -0 "$STARTED_GLUSTERD" 2>/dev/null && [ $i -lt 20 ]; do
                sleep 0.5
                i=$((i + 1))
            done
        fi
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$WORK/brick" "$MOUNT_A" "$MOUNT_B" "$MOUNT_C" "$WORK/out"
if [ "$LOCAL" = 1 ]; then
    echo "== No GlusterFS: both mounts are $WORK/shared"
    mkdir -p "$WORK/shared"
    rmdir "$MOUNT_A" "$MOUNT_B" "$MOUNT_C"
    ln -s "$WORK/shared" "$MOUNT_A"
    ln -s "$WORK/shared" "$MOUNT_B"
    ln -s "$WORK/shared" "$MOUNT_C"
else
    if ! command -v gluster >/dev/null 2>&1 || ! command -v glusterd >/dev/null 2>&1; then
        echo "== Installing glusterfs-server and glusterfs-client"
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y glusterfs-server glusterfs-client
    fi
    if ! gluster --mode=script pool list >/dev/null 2>&1; then
        # The daemon writes its own pid: the one started here, not the
        # newest glusterd on the host. (Started as a job of this script, it
        # would also be one that the rounds' "wait" waits for.)
        glusterd --pid-file="$WORK/glusterd.pid"
        i=0
        while :; do
            [ -n "$STARTED_GLUSTERD" ] || [ ! -s "$WORK/glusterd.pid" ] || STARTED_GLUSTERD=$(cat "$WORK/glusterd.pid")
            [ -z "$STARTED_GLUSTERD" ] || ! gluster --mode=script pool list >/dev/null 2>&1 || break
            i=$((i + 1))
            [ $i -le 30 ] || { echo "netfs-trial.sh: glusterd does not answer" >&2; exit 1; }
            sleep 1
        done
    fi
    # GlusterFS will not put a brick on a loopback address.
    HOST=$(hostname -I 2>/dev/null | awk '{print $1}')
    [ -n "$HOST" ] || { echo "netfs-trial.sh: this host has no address but loopback" >&2; exit 1; }
    if gluster --mode=script volume info "$VOLUME" >/dev/null 2>&1; then
        echo "netfs-trial.sh: a volume $VOLUME exists already; remove it first" >&2
        exit 1
    fi
    gluster --mode=script volume create "$VOLUME" "$HOST:$WORK/brick" force >/dev/null
    for option in $VOLUME_OPTIONS $EXTRA_OPTIONS; do
        gluster --mode=script volume set "$VOLUME" "${option%%=*}" "${option#*=}" >/dev/null
    done
    gluster --mode=script volume start "$VOLUME" >/dev/null
    # Default mount options: no attribute or entry timeouts of our own.
    mount -t glusterfs "$HOST:/$VOLUME" "$MOUNT_A"
    mount -t glusterfs "$HOST:/$VOLUME" "$MOUNT_B"
    echo "== GlusterFS volume $VOLUME on $HOST:$WORK/brick, mounted at $MOUNT_A and $MOUNT_B"
    echo "   with the default mount options; the client caches as the volume has them:"
    gluster --mode=script volume get "$VOLUME" all 2>/dev/null |
        awk '$1 ~ /^performance\.(quick-read|io-cache|read-ahead|write-behind|stat-prefetch|open-behind|readdir-ahead|nl-cache)$/ {printf "   %s %s\n", $1, $2}'
fi

# --- the BBS tree, on the volume ---------------------------------------
BBS_A=$MOUNT_A/bbs
BBS_B=$MOUNT_B/bbs
"$MAKE_BBS" "$BBS_A" >/dev/null
cp "$MARQ" "$BBS_A/DOOR/marq"

# Bytes for printf: a number as 32-bit little-endian octal escapes.
u32le() {
    printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255))
}
# A counted string of capacity cap: the length byte, the text, zero bytes.
counted() { # text cap
    printf "\\$(printf %03o ${#1})%s" "$1"
    head -c $(($2 - ${#1})) /dev/zero
}
NODE_COUNT=$((2 * NODES))
node_name() { printf 'NODE%02d' "$1"; }

# Area 1's database: one file per node, one per round that every node
# uploads (SHAREDnn.ZIP: a description holds at most 4000 bytes, about 120
# tag lines, so one file for all rounds would lose lines by its format) and
# one per node for reading the door's lines back (CHECKnn.ZIP) and one per
# try of the sequence (SEQnn.ZIP), each with a one-line description.
idx=$BBS_A/FDB/IDX/FDB1.IDX
hdr=$BBS_A/FDB/HDR/FDB1.HDR
txt=$BBS_A/FDB/TXT/FDB1.TXT
: >"$idx"
: >"$hdr"
: >"$txt"
offset=0
n=1
while [ $n -le $((2 * NODE_COUNT + ROUNDS + SEQUENCE)) ]; do
    if [ $n -le $NODE_COUNT ]; then
        name=$(node_name $n).ZIP
    elif [ $n -le $((NODE_COUNT + ROUNDS)) ]; then
        name=$(printf 'SHARED%02d.ZIP' $((n - NODE_COUNT)))
    elif [ $n -le $((2 * NODE_COUNT + ROUNDS)) ]; then
        name=$(printf 'CHECK%02d.ZIP' $((n - NODE_COUNT - ROUNDS)))
    else
        name=$(printf 'SEQ%02d.ZIP' $((n - 2 * NODE_COUNT - ROUNDS)))
    fi
    desc="File $name"
    { counted "$name" 12; head -c 24 /dev/zero; printf "$(u32le $offset)"; } >>"$idx"
    { head -c 170 /dev/zero; printf "$(u32le $offset)"; head -c 20 /dev/zero; } >>"$hdr"
    printf '%s\000' "$desc" >>"$txt"
    offset=$((offset + ${#desc} + 1))
    n=$((n + 1))
done

# Each node: a directory with DOOR.SYS (its own number) and EXITINFO.BBS.
n=1
while [ $n -le $NODE_COUNT ]; do
    dir=$BBS_A/$(node_name $n)
    mkdir -p "$dir"
    cp "$BBS_A/NODE1/EXITINFO.BBS" "$dir/"
    [ -f "$BBS_A/NODE1/EVENTS.RA" ] && cp "$BBS_A/NODE1/EVENTS.RA" "$dir/"
    printf 'COM1:\r\n38400\r\n8\r\n%d\r\n38400\r\nY\r\nN\r\n' "$n" >"$dir/DOOR.SYS"
    n=$((n + 1))
done

# The caller of a node's next run: name and handle in EXITINFO.BBS (the
# user record at 241: name at 0, handle at 266).
set_caller() { # exitinfo name
    counted "$2" 35 | dd of="$1" bs=1 seek=241 count=36 conv=notrunc status=none
    counted "$2" 35 | dd of="$1" bs=1 seek=$((241 + 266)) count=36 conv=notrunc status=none
}

# One node's run of marq through its mount: the tree of that mount.
run_marq() { # node mount-root args...
    node=$1
    root=$2
    shift 2
    (cd "$root/$(node_name "$node")" &&
        DOOR_DRIVE_C=$root RA='C:\RA' DOOR_COM1=stdio "$root/DOOR/marq" "$@")
}
mount_of() { if [ "$1" -le "$NODES" ]; then echo "$BBS_A"; else echo "$BBS_B"; fi; }

# The door: Enter opens the editor, the default line is rubbed out, the new
# line typed and stored with Enter, then the light bar's second item leaves.
door_keys() { # line
    printf '\r'
    i=0
    while [ $i -lt 60 ]; do printf '\010'; i=$((i + 1)); done
    printf '%s\r' "$1"
    sleep 1
    printf '\033[C\r'
}

# --- the sequence -------------------------------------------------------
# Machine B reads the area's IDX, TXT and HDR (as a node listing the area
# does), then machine A tags SEQnn.ZIP and machine B tags it too, one after
# the other, no two at once. A client that keeps the small files whole
# (quick-read) or their pages (io-cache) for a while after B's read gives
# B's tagging the index and the description as they were before A's, and
# A's line is gone.
SEQ_A=1
SEQ_B=$((NODES + 1))
if [ "$SEQUENCE" -gt 0 ]; then
    echo "== The sequence, $SEQUENCE times: B reads IDX, TXT and HDR; A tags SEQnn.ZIP; B tags it"
fi
k=1
while [ $k -le "$SEQUENCE" ]; do
    kk=$(printf %02d $k)
    # Each try from a client that has not looked at the files for a while,
    # as a node's reading of the area a moment before two uploads meets it:
    # a try on the heels of the last would find B's lookups still cached.
    sleep 2
    set_caller "$BBS_A/$(node_name $SEQ_A)/EXITINFO.BBS" "First $kk"
    set_caller "$BBS_B/$(node_name $SEQ_B)/EXITINFO.BBS" "Second $kk"
    cat "$BBS_B/FDB/IDX/FDB1.IDX" "$BBS_B/FDB/TXT/FDB1.TXT" "$BBS_B/FDB/HDR/FDB1.HDR" >/dev/null
    run_marq $SEQ_A "$BBS_A" "C:\\FILES\\NEW\\SEQ$kk.ZIP" </dev/null >>"$WORK/out/sequence.txt" 2>&1 || true
    run_marq $SEQ_B "$BBS_B" "C:\\FILES\\NEW\\SEQ$kk.ZIP" </dev/null >>"$WORK/out/sequence.txt" 2>&1 || true
    k=$((k + 1))
done

[ "$ROUNDS" -gt 0 ] && echo "== $NODE_COUNT nodes ($NODES through each mount), $ROUNDS rounds"
door_exit_bad=0
tag_exit_bad=0
r=1
while [ $r -le $ROUNDS ]; do
    rr=$(printf %02d $r)
    # Taggings, all nodes at once.
    n=1
    while [ $n -le $NODE_COUNT ]; do
        (
            nn=$(printf %02d $n)
            root=$(mount_of $n)
            set_caller "$root/$(node_name $n)/EXITINFO.BBS" "Tagger $nn $rr"
            rc=0
            run_marq $n "$root" "C:\\FILES\\NEW\\$(node_name $n).ZIP" </dev/null \
                >"$WORK/out/tag-$nn-$rr.txt" 2>&1 || rc=$?
            run_marq $n "$root" "C:\\FILES\\NEW\\SHARED$rr.ZIP" </dev/null \
                >>"$WORK/out/tag-$nn-$rr.txt" 2>&1 || rc=$?
            echo $rc >"$WORK/out/tag-$nn-$rr.rc"
        ) &
        n=$((n + 1))
    done
    wait
    # Door saves of new callers' lines, all nodes at once.
    n=1
    while [ $n -le $NODE_COUNT ]; do
        (
            nn=$(printf %02d $n)
            root=$(mount_of $n)
            set_caller "$root/$(node_name $n)/EXITINFO.BBS" "Caller $nn $rr"
            # The caller's keys come through a pipe that stays open until
            # the door has ended (a closed line would be a lost carrier),
            # however long the door waits for the store's lock.
            line=$WORK/out/line-$nn
            rm -f "$line"
            mkfifo "$line"
            (sleep 2; door_keys "door line $nn $rr"; exec sleep 120) >"$line" &
            caller=$!
            rc=0
            started=$(date +%s%N)
            run_marq $n "$root" /U <"$line" >"$WORK/out/door-$nn-$rr.txt" 2>&1 || rc=$?
            echo $((($(date +%s%N) - started) / 1000000)) >"$WORK/out/door-$nn-$rr.ms"
            kill $caller 2>/dev/null || true
            wait $caller 2>/dev/null || true
            rm -f "$line"
            echo $rc >"$WORK/out/door-$nn-$rr.rc"
        ) &
        n=$((n + 1))
    done
    wait
    for f in "$WORK"/out/tag-*-"$rr".rc; do [ "$(cat "$f")" = 0 ] || tag_exit_bad=$((tag_exit_bad + 1)); done
    for f in "$WORK"/out/door-*-"$rr".rc; do [ "$(cat "$f")" = 0 ] || door_exit_bad=$((door_exit_bad + 1)); done
    printf '   round %d done\n' $r
    r=$((r + 1))
done

# --- what arrived -------------------------------------------------------
# Read back through a third mount: the first two keep pages of their own.
if [ "$LOCAL" = 0 ]; then mount -t glusterfs "$HOST:/$VOLUME" "$MOUNT_C"; fi
BBS_C=$MOUNT_C/bbs
sequence_kept=0
k=1
while [ $k -le "$SEQUENCE" ]; do
    kk=$(printf %02d $k)
    shown=$("$FDB_SHOW" "$BBS_C/FDB" 1 "SEQ$kk.ZIP")
    if printf '%s\n' "$shown" | grep -q "Uploaded by: First $kk\$" &&
        printf '%s\n' "$shown" | grep -q "Uploaded by: Second $kk\$"; then
        sequence_kept=$((sequence_kept + 1))
    fi
    k=$((k + 1))
done
tagged=0
shared_tagged=0
pointers_bad=0
n=1
while [ $n -le $NODE_COUNT ]; do
    nn=$(printf %02d $n)
    shown=$("$FDB_SHOW" "$BBS_C/FDB" 1 "$(node_name $n).ZIP")
    first=$(printf '%s\n' "$shown" | head -n 1)
    idx_at=$(printf '%s\n' "$first" | sed -n 's/.*description at \([0-9]*\) (IDX) and \([0-9]*\) (HDR).*/\1/p')
    hdr_at=$(printf '%s\n' "$first" | sed -n 's/.*description at \([0-9]*\) (IDX) and \([0-9]*\) (HDR).*/\2/p')
    [ -n "$idx_at" ] && [ "$idx_at" = "$hdr_at" ] || pointers_bad=$((pointers_bad + 1))
    r=1
    while [ $r -le $ROUNDS ]; do
        if printf '%s\n' "$shown" | grep -q "Uploaded by: Tagger $nn $(printf %02d $r)\$"; then
            tagged=$((tagged + 1))
        fi
        shared=$("$FDB_SHOW" "$BBS_C/FDB" 1 "SHARED$(printf %02d $r).ZIP")
        if printf '%s\n' "$shared" | grep -q "Uploaded by: Tagger $nn $(printf %02d $r)\$"; then
            shared_tagged=$((shared_tagged + 1))
        fi
        r=$((r + 1))
    done
    n=$((n + 1))
done

# Each door caller's stored line, as the tagging reads it from the store:
# node n's CHECKnn.ZIP is tagged once for each of its callers, one after the
# other.
stored=0
n=1
while [ $n -le $NODE_COUNT ]; do
    nn=$(printf %02d $n)
    r=1
    while [ $r -le $ROUNDS ]; do
        set_caller "$BBS_C/NODE01/EXITINFO.BBS" "Caller $nn $(printf %02d $r)"
        run_marq 1 "$BBS_C" "C:\\FILES\\NEW\\CHECK$nn.ZIP" </dev/null >/dev/null 2>&1 || true
        r=$((r + 1))
    done
    n=$((n + 1))
done
n=1
while [ $n -le $NODE_COUNT ]; do
    nn=$(printf %02d $n)
    check=$("$FDB_SHOW" "$BBS_C/FDB" 1 "CHECK$nn.ZIP")
    r=1
    while [ $r -le $ROUNDS ]; do
        printf '%s\n' "$check" | grep -q "door line $nn $(printf %02d $r)\$" && stored=$((stored + 1))
        r=$((r + 1))
    done
    n=$((n + 1))
done

# Runs that said they gave up (a lock another node held through every
# attempt): reported losses, not silent ones.
tag_gave_up=0
door_gave_up=0
if [ "$ROUNDS" -gt 0 ]; then
    tag_gave_up=$(cat "$WORK"/out/tag-*.txt | grep -o "Unable to lock TXT-File" | wc -l)
    door_gave_up=$(grep -l "could not be stored" "$WORK"/out/door-*.txt | wc -l)
    # The slowest door run, less the caller's own pauses (2 s before the
    # keys, 1 s after the line): the door's start, its save and its end.
    door_slowest=$(cat "$WORK"/out/door-*.ms | sort -n | tail -n 1)
fi

total=$((NODE_COUNT * ROUNDS))
echo
echo "== What arrived (program: $MARQ)"
if [ "$SEQUENCE" -gt 0 ]; then
    echo "   sequence:   $sequence_kept of $SEQUENCE files carry both lines (A's and then B's)"
fi
if [ "$ROUNDS" -gt 0 ]; then
    echo "   taggings:   $tagged of $total uploads of the nodes' own files carry their line;" \
        "$pointers_bad of $NODE_COUNT files with IDX and HDR apart"
    echo "               $shared_tagged of $total uploads of the round's shared file are in its description;" \
        "$tag_exit_bad rounds of a node with an exit code other than 0"
    echo "               $tag_gave_up taggings said they could not lock the TXT file"
    echo "   door saves: $stored of $total callers' lines are in the store; $door_exit_bad runs with an exit code other than 0;" \
        "$door_gave_up said the line could not be stored"
    echo "               the slowest door run took $door_slowest ms, $((door_slowest - 3000)) ms of it the door's own" \
        "(the rest the caller's pauses): its start, its save and its end"
fi
[ "$sequence_kept" = "$SEQUENCE" ] && [ "$tagged" = "$total" ] && [ "$shared_tagged" = "$total" ] &&
    [ "$stored" = "$total" ] && { [ "$ROUNDS" = 0 ] || [ "$pointers_bad" = 0 ]; }
