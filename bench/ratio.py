"""Turns Google Benchmark JSON results into RATIO and FIGURE lines (see bench/run.sh).

A benchmark that stopped with an error, or an "ours" without any reference beside it, is reported
on standard error and makes the exit status 1, so a comparison never silently drops out."""
import json
import re
import sys

NAME = re.compile(r"^(?P<cmp>[^/]+)/(?P<role>ours|ref(?:_[A-Za-z0-9]+)?|figure)(?P<args>/.*)?$")


def load(paths):
    result = {}
    errors = []
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            name = b.get("run_name", b["name"])
            if b.get("error_occurred"):
                errors.append(f"{name}: {b.get('error_message', 'failed')}")
                continue
            if b.get("aggregate_name", "median") != "median":
                continue
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
            result[name] = b["real_time"] * scale
    return result, errors


def main(paths):
    times, errors = load(paths)
    for name in sorted(times):
        m = NAME.match(name)
        if not m:
            continue
        cmp, role, args = m.group("cmp"), m.group("role"), m.group("args") or ""
        if role == "figure":
            print(f"FIGURE {cmp}{args} {times[name]:.3f}")
        elif role == "ours":
            compared = False
            for other in sorted(times):
                o = NAME.match(other)
                if not o or o.group("cmp") != cmp or (o.group("args") or "") != args:
                    continue
                if not o.group("role").startswith("ref"):
                    continue
                label = cmp if o.group("role") == "ref" else f"{cmp}_vs_{o.group('role')[4:]}"
                if times[other] > 0:
                    print(f"RATIO {label}{args} {times[name] / times[other]:.3f}")
                    compared = True
            if not compared:
                errors.append(f"{name}: no reference result beside it")
    for error in sorted(set(errors)):
        print(f"ERROR {error}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
