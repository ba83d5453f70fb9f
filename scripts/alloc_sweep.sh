#!/usr/bin/env bash
# Allocation-failure sweep: runs shell command lines with KELVASH_FAIL_ALLOCATION=N for N = 1, 2,
# ... until a run completes without reaching its Nth allocation, and reports every run that
# crashed (a signal), hung, printed a sanitizer report, damaged the near heap or ended with
# more of it in use than the same line without a failure (a leaked block).
# With --host the failures are the host's (KELVASH_FAIL_HOST_ALLOCATION: every operator new,
# counted apart), where the shell must finish the line, say "Out of memory error." and go on.
#   scripts/alloc_sweep.sh [--kelvash PATH] [--max N] [--host] --lines FILE      one command line a line
#   scripts/alloc_sweep.sh [--kelvash PATH] [--max N] [--host] --cases FILE...   transcript cases: each
#       case's host options, command line, files and typed input (its expected output is not
#       compared: with a failure injected it differs)
# PATH defaults to build-sanitize/kelvash, else build/kelvash. Exit status 1 when a run failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kelvash=$top/build-sanitize/kelvash
[ -x "$kelvash" ] || kelvash=$top/build/kelvash
max=2000
mode=
variable=KELVASH_FAIL_ALLOCATION
hit_text=allocation
sources=()
while [ $# -gt 0 ]; do
  case $1 in
    --kelvash) kelvash=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --max) max=$2; shift 2 ;;
    --host) variable=KELVASH_FAIL_HOST_ALLOCATION; hit_text="host allocation"; shift ;;
    --lines) mode=lines; shift ;;
    --cases) mode=cases; shift ;;
    *) sources+=("$1"); shift ;;
  esac
done
if [ -z "$mode" ] || [ ${#sources[@]} -eq 0 ]; then
  sed -n '2,14p' "$0" >&2
  exit 2
fi
programs=$(dirname "$kelvash")/programs
work=$(mktemp -d /tmp/kelvash-sweep-XXXXXX)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# The case being swept: setup_kind/setup_path/setup_text (files, folders and programs to put
# in place), stdin_text (the typed input) and case_args (the host command line).
failures=0
total_runs=0
case_count=0

# Builds the folder of the current case afresh from the setup arrays.
prepare() {
  rm -rf "$work/root"
  mkdir -p "$work/root/c"
  local i
  for i in "${!setup_kind[@]}"; do
    local kind=${setup_kind[$i]} path=${setup_path[$i]//\\//}
    path=${path#\"}
    path=${path%\"}
    case $path in "%ROOT%/"*) path=$work/root/${path#%ROOT%/} ;; *) path=$work/root/c/$path ;; esac
    case $kind in
      dir) mkdir -p "$path" ;;
      file)
        mkdir -p "$(dirname "$path")"
        printf '%b' "${setup_text[$i]}" >"$path" ;;
      copy)
        local from=${setup_path[$i]%% *} as=${setup_path[$i]#* }
        [ "$as" = "${setup_path[$i]}" ] && as=$from
        cp "$programs/$from" "$work/root/c/$as" 2>/dev/null ;;
    esac
  done
  printf '%b' "$stdin_text" >"$work/stdin"
}

# Runs the case once with failure N (0: none); sets run_status, run_err.
run_once() {
  local n=$1
  prepare
  # KELVASH_FAIL_ALLOCATION=0 alone makes the near heap's check at exit (the leak test).
  (cd "$work/root/c" && env KELVASH_FAIL_ALLOCATION=0 "$variable=$n" timeout -s KILL 20 "$kelvash" "${case_args[@]}" \
    <"$work/stdin" >/dev/null 2>"$work/err")
  run_status=$?
  run_err=$(tr -d '\0' <"$work/err")
}

heap_in_use() { grep -ao 'near heap sound, [0-9]* bytes' <<<"$1" | tail -1 | grep -o '[0-9]*' | head -1; }

report() {
  echo "alloc_sweep: $case_name: N=$1: $2"
  grep -a -m5 -E 'ERROR|runtime error|DAMAGED|Heap corrupted|SUMMARY' <<<"$run_err" | sed 's/^/    /'
  failures=$((failures + 1))
}

sweep_case() {
  # A case that only ends when it is killed (a permanent shell) would hang at every N.
  if [ "$never_ends" = yes ]; then
    echo "alloc_sweep: $case_name: skipped (it ends only when killed)"
    return
  fi
  case_count=$((case_count + 1))
  run_once 0
  local baseline baseline_status=$run_status baseline_damaged=no
  baseline=$(heap_in_use "$run_err")
  # A case about damage (a program that breaks the memory chain) reports it without a failure.
  if grep -aqE 'near heap DAMAGED|Heap corrupted' <<<"$run_err" || [ $run_status -eq 124 ]; then
    baseline_damaged=yes
  fi
  local n=1
  while [ $n -le $max ]; do
    run_once $n
    total_runs=$((total_runs + 1))
    local hit=no
    grep -aq "kelvash: $hit_text $n failed (injected)" <<<"$run_err" && hit=yes
    # The shell's own exit codes reach 255 (130 after Ctrl-C, an ERRORLEVEL with
    # --exit-errorlevel): only the signals of a crash count.
    if [ $run_status -eq 137 ]; then
      report $n "hung (killed after 20 s)"
    elif [[ " 132 134 135 136 139 " == *" $run_status "* ]]; then
      report $n "ended by signal $((run_status - 128))"
    elif grep -aqE 'AddressSanitizer|LeakSanitizer|runtime error:' <<<"$run_err"; then
      report $n "sanitizer report"
    elif [ $baseline_damaged = no ] &&
      { grep -aqE 'near heap DAMAGED|Heap corrupted' <<<"$run_err" || [ $run_status -eq 124 ]; }; then
      report $n "near heap damaged (exit $run_status)"
    elif [ $run_status -eq 125 ] && [ $baseline_status -ne 125 ]; then
      # One failure is always met by the reserve.
      report $n "ended for lack of host memory"
    else
      local used
      used=$(heap_in_use "$run_err")
      # (After damage the shell ends where it stands: what it holds then is no leak.)
      if [ $baseline_damaged = no ] && [ -n "$baseline" ] && [ -n "$used" ] &&
        [ "$used" -gt "$baseline" ]; then
        report $n "$used bytes of the near heap in use at exit, $baseline without the failure"
      fi
    fi
    [ $hit = no ] && break
    n=$((n + 1))
  done
  [ $n -gt $max ] && echo "alloc_sweep: $case_name: stopped at N=$max"
}

new_case() {
  setup_kind=()
  setup_path=()
  setup_text=()
  stdin_text=
  case_args=()
  never_ends=no
}

# A case's args line: leading --words are host options, the rest one argument (its escapes
# decoded when the second argument says so).
set_args() {
  local line=$1 escapes=${2:-yes}
  line=${line//%ROOT%/$work/root}
  line=${line//%PROGRAMS%/$programs}
  case_args=()
  while [[ $line == --* ]]; do
    case_args+=("${line%% *}")
    [[ $line == *" "* ]] || { line=; break; }
    line=${line#* }
  done
  if [ -n "$line" ] && [ "$escapes" = yes ]; then
    case_args+=("$(printf '%b' "$line")")
  elif [ -n "$line" ]; then
    case_args+=("$line")
  fi
}

if [ "$mode" = lines ]; then
  for file in "${sources[@]}"; do
    while IFS= read -r line || [ -n "$line" ]; do
      [ -z "$line" ] || [[ $line == '#'* ]] && continue
      new_case
      case_name=$line
      # The files every line may use: a text, a folder, a batch file, a long name.
      setup_kind=(file file file file)
      setup_path=(A.TXT SUB/B.TXT T.BAT "Long Name.text")
      setup_text=('one\r\ntwo\r\nthree\r\n' 'bee\r\n'
        '@echo off\r\nset V=%1\r\nfor %%f in (*.txt) do echo %%f %V%\r\nif "%1"=="" call t x\r\ngoto end\r\n:end\r\n'
        'long\r\n')
      stdin_text='dir\nexit\n'
      set_args "/C $line" no
      sweep_case
    done <"$file"
  done
else
  for file in "${sources[@]}"; do
    block=
    in_case=no
    while IFS= read -r line || [ -n "$line" ]; do
      [[ $line == '##'* ]] && continue
      if [[ $line == '=== '* ]]; then
        [ $in_case = yes ] && sweep_case
        new_case
        in_case=yes
        case_name="$(basename "$file" .cases): ${line#=== }"
        block=
        continue
      fi
      [ $in_case = yes ] || continue
      if [[ $line == '--- '* ]]; then
        words=${line#--- }
        kind=${words%% *}
        block=$kind
        case $kind in
          file|dir|copy)
            argument=${words#* }
            [[ $argument == *" lf" ]] && argument=${argument% lf}
            setup_kind+=("$kind")
            setup_path+=("$argument")
            setup_text+=("") ;;
          args|stdin) ;;
          timeout) [[ $words == *" expected" ]] && never_ends=yes; block= ;;
          *) block= ;;
        esac
        continue
      fi
      case $block in
        args) set_args "$line"; block= ;;
        stdin)
          if [[ $line == *'\c' ]]; then stdin_text+="${line%\\c}"; else stdin_text+="$line\n"; fi ;;
        file)
          last=$((${#setup_text[@]} - 1))
          if [[ $line == *'\c' ]]; then setup_text[$last]+="${line%\\c}"
          else setup_text[$last]+="$line\r\n"; fi ;;
      esac
    done <"$file"
    [ $in_case = yes ] && sweep_case
  done
fi
echo "alloc_sweep: $case_count command lines, $total_runs runs with a failure injected, $failures failed"
[ $failures -eq 0 ]
