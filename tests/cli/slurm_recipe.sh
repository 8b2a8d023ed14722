#!/usr/bin/env bash
# The Slurm job array recipe of docs/cluster.md, run on a one-node Slurm
# cluster started here: munged, slurmctld and slurmd on 127.0.0.1 with ports,
# key, state, spool and logs of their own under a temporary folder, without
# systemd or cgroups. The recipe's convert.sbatch is taken from docs/cluster.md
# as it stands there; only its sizes and paths are set for this machine (200
# short WAV files in 5 groups, MP3 out). One array task is cancelled (scancel)
# half way, the array is submitted again, and then every input must have
# exactly one complete output and the job's events must be in one file.
# Every daemon is stopped at the end, whatever happened.
#
# Usage: slurm_recipe.sh QUORVANE_CLI CLUSTER_BATCH_FILES DOCS_CLUSTER_MD
# Exit status: 0 passed, 77 skipped (the cluster cannot start here; the reason
# is printed), anything else failed.
set -euo pipefail
cli=$(realpath "$1") batch_files=$(realpath "$2") recipe_doc=$(realpath "$3")
files=200 groups=5 cancelled_task=2
slice=$((files / groups))
# The middle file of the cancelled task's slice lasts a minute (the rest about a second).
long_index=$((cancelled_task + slice / 2 * groups))
long_name="take $long_index.wav"

say() { echo "slurm recipe: $*"; }
skip() { echo "SKIPPED: Slurm recipe: $*"; exit 77; }
fail() { echo "FAILED: Slurm recipe: $*" >&2; exit 1; }

for program in munged slurmctld slurmd sbatch scancel squeue sinfo scontrol; do
  command -v "$program" >/dev/null || skip "$program is not installed (scripts/deps.sh installs slurm-wlm and munge)"
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-slurm.XXXXXX")
chmod 700 "$dir"
mkdir -p "$dir/munge" "$dir/state" "$dir/spool" "$dir/job"
export SLURM_CONF=$dir/slurm.conf
daemon_pids=()

# Cancels what the cluster still runs, then stops the daemons, newest first,
# and waits for each. The folder stays when the test failed.
stop_cluster() {
  local status=$? pid i
  trap - EXIT
  if [ -s "$dir/slurmctld.ready" ]; then
    scancel --quiet --user "$(id -un)" 2>/dev/null || true
    for _ in $(seq 50); do
      [ -z "$(squeue -h 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  for ((i = ${#daemon_pids[@]} - 1; i >= 0; i--)); do
    pid=${daemon_pids[i]}
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "$status" -eq 0 ] || [ "$status" -eq 77 ]; then
    rm -rf "$dir"
  else
    say "the cluster's logs and the job are kept in $dir"
  fi
  exit "$status"
}
trap stop_cluster EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# Every wait below ends by this time, well before CTest's time-out (400 s),
# which would kill the script before it stops the daemons.
deadline=$((SECONDS + 300))

# Prints the last lines of a daemon's log, for a start that failed.
log_tail() { [ -f "$1" ] && tail -n 5 "$1" | sed 's/^/    /'; return 0; }

# ---- The cluster --------------------------------------------------------------
# Two ports no one listens on, for slurmctld and slurmd.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
for _ in $(seq 20); do
  port=$((20000 + RANDOM % 30000))
  port_free "$port" && port_free $((port + 1)) && break
done

dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$dir/munge/munge.key"
munge_socket=$dir/munge/munge.socket
munged --foreground --force --key-file="$dir/munge/munge.key" --socket="$munge_socket" \
  --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
  --seed-file="$dir/munge/munged.seed" >"$dir/munge/munged.out" 2>&1 &
daemon_pids+=($!)
# alive: the daemon started last still runs.
alive() { kill -0 "${daemon_pids[-1]}" 2>/dev/null; }
for _ in $(seq 50); do [ -S "$munge_socket" ] || ! alive && break; sleep 0.1; done
[ -S "$munge_socket" ] || skip "munged did not start: $(cat "$dir/munge/munged.out"; log_tail "$dir/munge/munged.log")"

host=$(hostname -s)
# A node at least 2 CPUs wide, whatever this machine has, so the recipe's
# --cpus-per-task=2 fits (config_overrides: slurmd takes the numbers as given).
cpus=$(nproc)
[ "$cpus" -ge 2 ] || cpus=2
cat >"$SLURM_CONF" <<CONF
ClusterName=quorvane
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$munge_socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
SlurmdParameters=config_overrides
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
KillWait=10
MinJobAge=600
NodeName=quorvane-node NodeHostname=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=1000 State=UNKNOWN
PartitionName=batch Nodes=quorvane-node Default=YES MaxTime=INFINITE State=UP
CONF

slurmctld -D -i -f "$SLURM_CONF" >"$dir/slurmctld.out" 2>&1 &
daemon_pids+=($!)
for _ in $(seq 100); do scontrol ping 2>/dev/null | grep -q 'is UP' || ! alive && break; sleep 0.1; done
scontrol ping 2>/dev/null | grep -q 'is UP' ||
  skip "slurmctld did not start: $(cat "$dir/slurmctld.out"; log_tail "$dir/slurmctld.log")"
echo up >"$dir/slurmctld.ready"

slurmd -D -f "$SLURM_CONF" -N quorvane-node >"$dir/slurmd.out" 2>&1 &
daemon_pids+=($!)
node_state() { sinfo -h -n quorvane-node -o '%T' 2>/dev/null; }
for _ in $(seq 150); do [ "$(node_state)" = idle ] || ! alive && break; sleep 0.2; done
[ "$(node_state)" = idle ] ||
  skip "slurmd did not join (node $(node_state)): $(cat "$dir/slurmd.out"; log_tail "$dir/slurmd.log")"
say "a one-node cluster is up on 127.0.0.1 (ports $port and $((port + 1)), $cpus CPUs)"

# ---- The recipe -----------------------------------------------------------------
# convert.sbatch as docs/cluster.md gives it: the indented block after the
# line "`convert.sbatch`:". Each change for this machine must match the text
# exactly once, so a recipe that changed there fails here instead of going untested.
sbatch_file=$dir/job/convert.sbatch
awk '/^`convert.sbatch`:$/ { on = 1; next }
     on && /^    / { print substr($0, 5); seen = 1; next }
     on && seen { exit }' "$recipe_doc" >"$sbatch_file"
[ -s "$sbatch_file" ] || fail "no convert.sbatch block in $recipe_doc"
adapt() {
  local from=$1 to=$2
  [ "$(grep -cF -- "$from" "$sbatch_file")" = 1 ] || fail "convert.sbatch in $recipe_doc no longer has '$from' once"
  FROM=$from TO=$to perl -0pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/' "$sbatch_file"
}
adapt "--array=0-99%" "--array=0-$((groups - 1))%"
adapt "% 100 == n" "% $groups == n"
adapt "quorvane-cli " "$cli "
adapt "-f ipod" "-f mp3"
adapt "/shared/ipod" "$dir/job/out"

"$batch_files" make "$dir/job" "$files" "$long_index"
cd "$dir/job"
# The folder the tasks' output files go to: Slurm does not make it (without
# it every task fails before it starts, and writes nothing).
mkdir -p logs out

# submit: the array's job id.
submit() {
  local line
  line=$(sbatch convert.sbatch) || fail "sbatch refused the recipe: $line"
  echo "${line##* }"
}
# wait_for JOB: until none of the array's tasks is pending or running.
wait_for() {
  local job=$1
  while [ -n "$(squeue -h -j "$job" 2>/dev/null)" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "job $job still runs at the test's deadline: $(squeue -j "$job")"
    sleep 0.2
  done
}
# task_state JOB TASK: the task's state and exit code ("COMPLETED 0:0").
task_state() {
  scontrol -o show job "${1}_$2" | tr ' ' '\n' | awk -F= '$1 == "JobState" { state = $2 } $1 == "ExitCode" { code = $2 } END { print state, code }'
}
# count PATTERN FILE: the lines of FILE with PATTERN (0 while FILE is missing).
count() {
  local lines
  lines=$(grep -c -- "$1" "$2" 2>/dev/null) || true
  echo "${lines:-0}"
}

started=$SECONDS
first=$(submit) || exit 1
say "array job $first submitted: $files files in $groups groups"
# Task $cancelled_task is cancelled while it converts its long file, half way
# through its slice.
log=logs/${first}_$cancelled_task.jsonl
until compgen -G "out/.${long_name%.wav}.partial-*" >/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] && [ -n "$(squeue -h -j "$first")" ] &&
    [ "$(grep -F "/$long_name\"" "$log" 2>/dev/null | count '"event":"end"' -)" = 0 ] ||
    fail "task $cancelled_task did not start its long file: $(squeue -j "$first"; cat "$log" 2>/dev/null)"
  sleep 0.05
done
scancel "${first}_$cancelled_task"
wait_for "$first"
state=$(task_state "$first" "$cancelled_task")
done_count=$(count '"status":"Done"' "$log")
say "task $cancelled_task cancelled during its file $((slice / 2 + 1)) of $slice: $state, its log: $done_count Done"
[[ $state == CANCELLED* ]] || fail "task $cancelled_task was not cancelled: $state"
grep -F "/$long_name\"" "$log" | grep -q '"status":"Abort"' ||
  fail "the cancel did not stop $long_name: $(grep -F "/$long_name" "$log")"
[ "$done_count" -lt "$slice" ] || fail "task $cancelled_task converted all its files in spite of the cancel"
long_output="out/${long_name%.wav}.mp3"
if [ -f "$long_output" ]; then
  say "the cancel left $long_output short ($(stat -c %s "$long_output") bytes)"
else
  say "the cancel left no $long_output"
fi
for ((task = 0; task < groups; task++)); do
  [ "$task" = "$cancelled_task" ] && continue
  [ "$(task_state "$first" "$task")" = "COMPLETED 0:0" ] || fail "task $task: $(task_state "$first" "$task")"
done

second=$(submit) || exit 1
say "the same array submitted again: job $second"
wait_for "$second"
for ((task = 0; task < groups; task++)); do
  [ "$(task_state "$second" "$task")" = "COMPLETED 0:0" ] || fail "job $second task $task: $(task_state "$second" "$task")"
done
say "both runs took $((SECONDS - started)) s"

# The tasks' event lines in one file, as docs/cluster.md collects them.
cat logs/*.jsonl >events.jsonl
"$batch_files" check "$dir/job" mp3 events.jsonl || fail "the outputs or the events are wrong (above)"
echo "PASSED: Slurm recipe: $files files, task $cancelled_task cancelled half way, resubmitted: one complete output each"
