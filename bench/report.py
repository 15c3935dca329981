#!/usr/bin/env python3
"""Turns the benchmark results into the figures of docs/performance.md.

Reads the JSON that scripts/run-benchmarks.sh wrote into a results directory
(benchmarks.json from the default build, blas-<vendor>.json from one build per BLAS
library, peak-memory.json from the memory probe), writes summary.json and the plot
scaling.png there, and replaces the part of performance.md between the two figure markers
with the tables. With --before, the sampling step of an earlier summary.json (the committed
figures) is shown beside this run's. With --no-plot the plot is left out (the smoke run has
no matplotlib)."""

import argparse
import json
import pathlib
import re
import sys

BEGIN = "<!-- figures:begin -->"
END = "<!-- figures:end -->"
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
FORMS = [("factor_een", "loop value"), ("factor_een_deriv_e_ref", "reference derivative loops"),
         ("factor_een_blas", "matrix-product form")]
VENDORS = [("Generic", "reference BLAS"), ("OpenBLAS", "OpenBLAS, serial"), ("FLAME", "BLIS, serial")]
NOISE = 0.03  # a change of the sampling step up to this fraction is within the machine's noise


def load(path):
    with open(path) as f:
        return json.load(f)


def runs_by_name(results):
    """The runs by name; a repeated benchmark is represented by its run of median time,
    with the times of all its repetitions in "repetition_times_ns"."""
    repeated = {}
    for run in results["benchmarks"]:
        if run.get("run_type") == "aggregate" or run.get("error_occurred"):
            continue
        run = dict(run)
        run["time_ns"] = run["real_time"] * TO_NS[run.get("time_unit", "ns")]
        name = re.sub(r"(/iterations:\d+|/repeats:\d+|/min_time:[\d.]+|/manual_time|/real_time)+$", "", run["name"])
        repeated.setdefault(name, []).append(run)
    runs = {}
    for name, repetitions in repeated.items():
        ordered = sorted(repetitions, key=lambda r: r["time_ns"])
        runs[name] = dict(ordered[(len(ordered) - 1) // 2], repetition_times_ns=[r["time_ns"] for r in repetitions])
    return runs


def nelec_series(runs, prefix):
    series = {}
    for name, run in runs.items():
        m = re.fullmatch(re.escape(prefix) + r"/nelec:(\d+)", name)
        if m:
            series[int(m.group(1))] = run
    return dict(sorted(series.items()))


def nnuc_series(runs, prefix):
    """The runs of prefix/nelec:N/nnuc:M by M, and the electron count N."""
    series, nelec = {}, None
    for name, run in runs.items():
        m = re.fullmatch(re.escape(prefix) + r"/nelec:(\d+)/nnuc:(\d+)", name)
        if m:
            nelec = int(m.group(1))
            series[int(m.group(2))] = run
    return dict(sorted(series.items())), nelec


def timed(run):
    return {"time_ns": run["time_ns"], "roofline_bound_ns": run["roofline_bound_ns"]}


def products(run, peak, peak_256):
    return {"gflops": run["flops"] * 1e-9, "fraction_of_peak": run["flops"] / peak,
            "fraction_of_256_bit_peak": run["flops"] / peak_256}


def fmt_time(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} µs"
    return f"{ns:.0f} ns"


def verdict(ok):
    return "met" if ok else "not met"


def summarise(results_dir, before=None, before_label=""):
    main = runs_by_name(load(results_dir / "benchmarks.json"))
    context = load(results_dir / "benchmarks.json")["context"]
    s = {"machine": {
        "cpu": context.get("cpu_model", "unknown"),
        "cores": context.get("num_cpus"),
        "mhz": context.get("mhz_per_cpu"),
        "caches": [f"L{c['level']} {c['type']} {c['size'] // 1024} KiB" for c in context.get("caches", [])],
        "blas": context.get("blas", "unknown"),
        "compiler_flags": context.get("compile_options", ""),
    }}
    peak = main["Yardstick/PeakLoop"]["flops"]
    peak_256 = main["Yardstick/PeakLoop256"]["flops"] if "Yardstick/PeakLoop256" in main else peak
    large = next(r for n, r in main.items() if n.startswith("Yardstick/LargeProduct"))
    triad = next(r for n, r in main.items() if n.startswith("Yardstick/Triad"))
    s["limits"] = {"peak_gflops": peak * 1e-9, "peak_gflops_256_bits": peak_256 * 1e-9, "large_dgemm_gflops": large["flops"] * 1e-9,
                   "large_dgemm_n": int(large["name"].split("n:")[1].split("/")[0]),
                   "triad_gbytes_per_s": triad["bytes_per_second"] * 1e-9}

    step = main["SamplingStep/nelec:10"]
    s["sampling_step"] = {"time_ns": step["time_ns"], "repetition_times_ns": step["repetition_times_ns"],
                          "flop_bound_ns": step["flop_bound_ns"],
                          "ratio": step["time_ns"] / step["flop_bound_ns"], "target": 5.0,
                          "flop_bound_256_bits_ns": step["operations"] / peak_256 * 1e9,
                          "ratio_256_bits": step["time_ns"] / (step["operations"] / peak_256 * 1e9)}
    s["builds"] = []
    for name, run in main.items():
        m = re.fullmatch(r"Build/(\w+)/nelec:10", name)
        if m:
            s["builds"].append({"entity": m.group(1), "time_ns": run["time_ns"],
                                "operations": run["operations"], "flop_bound_ns": run["flop_bound_ns"],
                                "roofline_bound_ns": run["roofline_bound_ns"]})

    s["scaling"] = {}
    for entity, _ in FORMS:
        s["scaling"][entity] = {n: timed(r) for n, r in nelec_series(main, "Form/" + entity).items()}
    s["scaling"]["evaluation"] = {n: timed(r) for n, r in nelec_series(main, "Evaluation").items()}
    s["matrix_products"] = {n: products(r, peak, peak_256) for n, r in nelec_series(main, "MatrixProducts").items()}

    evaluation, nelec = nnuc_series(main, "Nuclei/Evaluation")
    if evaluation:
        s["nuclei_scaling"] = {"nelec": nelec, "evaluation": {n: timed(r) for n, r in evaluation.items()}}
        for entity, _ in FORMS:
            s["nuclei_scaling"][entity] = {n: timed(r) for n, r in nnuc_series(main, "Nuclei/Form/" + entity)[0].items()}
        s["nuclei_scaling"]["matrix_products"] = {
            n: products(r, peak, peak_256) for n, r in nnuc_series(main, "Nuclei/MatrixProducts")[0].items()}

    if before is not None:
        s["sampling_step_before"] = {"label": before_label, "time_ns": before["sampling_step"]["time_ns"],
                                     "peak_gflops": before["limits"]["peak_gflops"],
                                     "caches": before["machine"]["caches"]}

    if "Exponentials/scalar" in main:
        s["exponentials"] = {"scalar_ns": main["Exponentials/scalar"]["time_ns"],
                             "values": main["Exponentials/scalar"]["values"]}
        vector = main.get("Exponentials/vector")
        if vector:
            s["exponentials"].update({"vector_ns": vector["time_ns"],
                                      "differing_fraction": vector["differing_fraction"],
                                      "largest_ulps": vector["largest_ulps"]})

    e2e = main.get("EndToEnd")
    if e2e:
        s["end_to_end"] = {"jastrow_us": e2e["jastrow_us"], "floor_us": e2e["floor_us"],
                           "ratio": e2e["ratio"], "target": 1.2}
        if "c_floor_us" in e2e:
            s["end_to_end"].update({"version_us": e2e["version_us"], "c_floor_us": e2e["c_floor_us"],
                                    "c_ratio": e2e["c_ratio"]})
        if "input_error_us" in e2e:
            s["end_to_end"]["input_error_us"] = e2e["input_error_us"]

    s["library"] = library_summary(main, load(results_dir / "benchmarks.json")["benchmarks"])

    memory_path = results_dir / "peak-memory.json"
    if memory_path.exists():
        s["peak_memory"] = {str(m["nelec"]): m for m in load(memory_path)}
    evaluator_memory_path = results_dir / "evaluator-memory.json"
    if evaluator_memory_path.exists():
        s["evaluator_memory"] = {str(m["nelec"]): m for m in load(evaluator_memory_path)}

    s["blas"] = {}
    for vendor, _ in VENDORS:
        path = results_dir / f"blas-{vendor}.json"
        if not path.exists():
            continue
        runs = runs_by_name(load(path))
        entry = {"dgemm": {}, "end_to_end_ratio": None}
        for name, run in runs.items():
            m = re.fullmatch(r"Dgemm/m:(\d+)/n:(\d+)/inner:(\d+)", name)
            if m:
                entry["dgemm"][",".join(m.groups())] = {"time_ns": run["time_ns"], "gflops": run["flops"] * 1e-9}
        if "EndToEnd" in runs:
            entry["end_to_end_ratio"] = runs["EndToEnd"]["ratio"]
            entry["jastrow_us"] = runs["EndToEnd"]["jastrow_us"]
            entry["floor_us"] = runs["EndToEnd"]["floor_us"]
        blas_form = nelec_series(runs, "Form/factor_een_blas")
        entry["factor_een_blas_ns"] = {n: r["time_ns"] for n, r in blas_form.items()}
        s["blas"][vendor] = entry
    return s


def library_summary(main, raw_runs):
    """The library's figures: one evaluation through each interface, evaluators on threads
    (evaluations per second by thread count, for each electron count) and the parameter
    derivatives beside one evaluation."""
    lib = {"interfaces": {}, "threads": {}, "parameters": {}, "moves": {}}
    for face in ("internal", "cpp", "c"):
        run = main.get(f"Interface/{face}/nelec:10")
        if run:
            lib["interfaces"][face] = run["time_ns"]
    for run in raw_runs:
        m = re.fullmatch(r"EvaluatorsOnThreads/nelec:(\d+)/real_time/threads:(\d+)", run["name"])
        if m and run.get("run_type") != "aggregate" and "items_per_second" in run:
            lib["threads"].setdefault(m.group(1), {})[m.group(2)] = run["items_per_second"]
    for name, run in main.items():
        m = re.fullmatch(r"ParameterDerivatives/nelec:(\d+)", name)
        if m:
            lib["parameters"][m.group(1)] = {"time_ns": run["time_ns"], "evaluation_ns": run["evaluation_ns"],
                                            "ratio": run["ratio"], "roofline_bound_ns": run["roofline_bound_ns"],
                                            "parameters": run["parameters"]}
    for name, run in main.items():
        m = re.fullmatch(r"Move/(\w+)/nelec:(\d+)", name)
        if m:
            lib["moves"].setdefault(m.group(2), {})[m.group(1)] = {
                "time_ns": run["time_ns"], "roofline_bound_ns": run.get("roofline_bound_ns", float("nan"))}
    return lib


def moves_markdown(moves):
    out = ["", "### One-electron moves beside the full evaluation they replace", "",
           "| Electrons | Proposal (with gradient) | Acceptance | Proposal + acceptance | Its roofline bound | "
           "Full evaluation | Speed-up | Sweep (every electron once) | Sweep / full evaluation (target 1.0) | "
           "Full evaluation after a move |", "|---|---|---|---|---|---|---|---|---|---|"]
    for nelec, m in sorted(moves.items(), key=lambda kv: int(kv[0])):
        both, full = m.get("ProposalAndAcceptance"), m.get("FullEvaluation")
        if not both or not full:
            continue
        sweep, after = m.get("Sweep"), m.get("FullEvaluationAfterAMove")
        cells = [fmt_time(m["Proposal"]["time_ns"]) if "Proposal" in m else "",
                 fmt_time(m["Acceptance"]["time_ns"]) if "Acceptance" in m else "",
                 fmt_time(both["time_ns"]), f"{fmt_time(both['roofline_bound_ns'])} "
                 f"({both['time_ns'] / both['roofline_bound_ns']:.1f} ×)",
                 fmt_time(full["time_ns"]), f"{full['time_ns'] / both['time_ns']:.0f} ×",
                 fmt_time(sweep["time_ns"]) if sweep else "",
                 f"{sweep['time_ns'] / full['time_ns']:.2f}" if sweep else "",
                 fmt_time(after["time_ns"]) if after else ""]
        out.append(f"| {nelec} | " + " | ".join(cells) + " |")
    return out


def evaluator_memory_markdown(memory):
    """Memory per evaluator against the electrons: at its peak (a full evaluation) and as a
    walk holds it between full evaluations."""
    out = ["", "### Memory per evaluator", "",
           "One evaluator given positions, evaluated, walked over one sweep of accepted moves and evaluated again "
           "(`bench/evaluator_memory`): the growth of the resident high-water mark (its peak) and of the resident "
           "size after the walk (what it holds between full evaluations).", "",
           "| nelec | peak | held after the walk |", "|---|---|---|"]
    for n, e in sorted(memory.items(), key=lambda kv: int(kv[0])):
        out.append(f"| {n} | {e['peak_bytes_per_evaluator'] / 2**20:.2f} MiB | "
                   f"{e['held_bytes_per_evaluator'] / 2**20:.2f} MiB |")
    out += ["", "![memory per evaluator against nelec](evaluator-memory.png)"]
    return out


def plot_evaluator_memory(memory, path, before=None):
    """Memory per evaluator against nelec; with `before` (the same measurement of an earlier
    tree), its held memory too."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    n = sorted(memory, key=int)
    x = [int(v) for v in n]
    fig, ax = plt.subplots(figsize=(7, 5))
    ax.loglog(x, [memory[v]["peak_bytes_per_evaluator"] / 2**20 for v in n], "o-", label="peak (a full evaluation)")
    ax.loglog(x, [memory[v]["held_bytes_per_evaluator"] / 2**20 for v in n], "o-",
              label="held between full evaluations (after a sweep of moves)")
    if before:
        b = sorted(before, key=int)
        ax.loglog([int(v) for v in b], [before[v]["held_bytes_per_evaluator"] / 2**20 for v in b], "x--",
                  label="held after a sweep, before the pair tables were built on request")
    ax.axhline(64, color="grey", linestyle="--", label="64 MiB")
    ax.set_xticks(x, [str(v) for v in x])
    ax.set_xticks([], minor=True)
    ax.set_xlabel("nelec")
    ax.set_ylabel("MiB per evaluator")
    ax.set_title("Memory per evaluator")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=120)


def library_markdown(lib, cores):
    out = []
    faces = lib["interfaces"]
    if "internal" in faces:
        out += ["", "### The library: one evaluation through each interface (10 electrons)", "",
                "New positions for every electron, then the terms, J, exp J and the gradient and Laplacian of J.", "",
                "| Path | Time | Against the internal path |", "|---|---|---|"]
        for face, label in (("internal", "the entity graph directly"), ("cpp", "C++ `jastrow::Evaluator`"),
                            ("c", "C `jastrow_evaluator_*`")):
            if face in faces:
                out.append(f"| {label} | {fmt_time(faces[face])} | {faces[face] / faces['internal']:.3f} |")
    if lib["threads"]:
        out += ["", f"### Evaluators on threads, one per thread ({cores} cores, one thread each)", "",
                "| Electrons | Threads | Evaluations per second | Speed-up | Against linear |", "|---|---|---|---|---|"]
        for nelec, by_threads in sorted(lib["threads"].items(), key=lambda kv: int(kv[0])):
            one = by_threads.get("1")
            for threads, rate in sorted(by_threads.items(), key=lambda kv: int(kv[0])):
                speedup = rate / one if one else float("nan")
                out.append(f"| {nelec} | {threads} | {rate:,.0f} | {speedup:.2f} | {speedup / int(threads):.2f} |")
        out += ["", "![evaluations per second against threads](threads.png)"]
    if lib["moves"]:
        out += moves_markdown(lib["moves"])
    if lib["parameters"]:
        out += ["", "### Parameter derivatives (value, gradients, Laplacians and kinetic energy for every coefficient)",
                "", "| Electrons | Parameters | Derivatives | One evaluation | Ratio (target 3) | Roofline bound |",
                "|---|---|---|---|---|---|"]
        for nelec, p in sorted(lib["parameters"].items(), key=lambda kv: int(kv[0])):
            out.append(f"| {nelec} | {p['parameters']:.0f} | {fmt_time(p['time_ns'])} | {fmt_time(p['evaluation_ns'])} | "
                       f"{p['ratio']:.2f} | {fmt_time(p['roofline_bound_ns'])} |")
    return out


def plot_threads(lib, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(6, 4.5))
    for (nelec, by_threads), colour in zip(sorted(lib["threads"].items(), key=lambda kv: int(kv[0])), ["C0", "C1"]):
        threads = sorted(int(t) for t in by_threads)
        rates = [by_threads[str(t)] for t in threads]
        one = by_threads.get("1", rates[0])
        ax.loglog(threads, rates, "o-", color=colour, label=f"{nelec} electrons")
        ax.loglog(threads, [one * t for t in threads], "--", color=colour, alpha=0.5, label=f"{nelec} electrons, linear")
    ax.set_xlabel("threads (one evaluator each)")
    ax.set_ylabel("evaluations per second")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=120)


def targets_table(s):
    rows = ["| Target | Measured | Verdict |", "|---|---|---|"]
    if "end_to_end" in s:
        e = s["end_to_end"]
        rows.append(f"| `jastrow` end to end ≤ 1.2 × floor | {e['jastrow_us']:.0f} µs against {e['floor_us']:.0f} µs: "
                    f"**{e['ratio']:.2f} ×** | {verdict(e['ratio'] <= 1.2)} |")
        if "c_ratio" in e:
            rows.append(f"| `jastrow` end to end ≤ 1.2 × the C floor | {e['jastrow_us']:.0f} µs against "
                        f"{e['c_floor_us']:.0f} µs: **{e['c_ratio']:.2f} ×** (`--version`: {e['version_us']:.0f} µs"
                        + (f"; a run without its input files: {e['input_error_us']:.0f} µs" if "input_error_us" in e else "")
                        + f") | {verdict(e['c_ratio'] <= 1.2)} |")
    st = s["sampling_step"]
    rows.append(f"| sampling step (10 electrons) ≤ 3 × its operation-count bound | {fmt_time(st['time_ns'])} against "
                f"{fmt_time(st['flop_bound_ns'])}: **{st['ratio']:.1f} ×** (against the 256-bit peak: "
                f"{fmt_time(st['flop_bound_256_bits_ns'])}, {st['ratio_256_bits']:.1f} ×) | {verdict(st['ratio'] <= 3)} |")
    blas_1000 = s["scaling"]["factor_een_blas"].get(1000)
    if blas_1000:
        r = blas_1000["time_ns"] / blas_1000["roofline_bound_ns"]
        rows.append(f"| matrix-product build at 1000 electrons ≤ 2 × roofline | {fmt_time(blas_1000['time_ns'])} "
                    f"against {fmt_time(blas_1000['roofline_bound_ns'])}: **{r:.2f} ×** | {verdict(r <= 2)} |")
    mp = s["matrix_products"].get(1000)
    if mp:
        rows.append(f"| its matrix products ≥ 60 % of peak | {mp['gflops']:.1f} GFLOP/s: "
                    f"**{100 * mp['fraction_of_peak']:.0f} %** (of the 256-bit peak: "
                    f"{100 * mp['fraction_of_256_bit_peak']:.0f} %) | {verdict(mp['fraction_of_peak'] >= 0.6)} |")
    pm = s.get("peak_memory", {}).get("1000")
    if pm:
        rows.append(f"| peak memory at 1000 electrons ≤ 1.1 × entity arrays | {pm['peak_bytes'] / 2**20:.0f} MiB "
                    f"against {pm['entity_bytes'] / 2**20:.0f} MiB: **{pm['ratio']:.2f} ×** | {verdict(pm['ratio'] <= 1.1)} |")
    em = s.get("evaluator_memory", {}).get("1000")
    if em:
        held, peak = em["held_bytes_per_evaluator"] / 2**20, em["peak_bytes_per_evaluator"] / 2**20
        rows.append(f"| memory per evaluator at 1000 electrons ≤ 64 MiB | held between full evaluations "
                    f"**{held:.1f} MiB**, at the peak of a full evaluation **{peak:.0f} MiB** | "
                    f"{verdict(held <= 64)} between full evaluations, {verdict(peak <= 64)} at the peak |")
    for nelec, m in sorted(s.get("library", {}).get("moves", {}).items(), key=lambda kv: int(kv[0])):
        if "Sweep" in m and "FullEvaluation" in m:
            r = m["Sweep"]["time_ns"] / m["FullEvaluation"]["time_ns"]
            rows.append(f"| a sweep of moves at {nelec} electrons ≤ 1.0 × a full evaluation | "
                        f"{fmt_time(m['Sweep']['time_ns'])} against {fmt_time(m['FullEvaluation']['time_ns'])}: "
                        f"**{r:.2f} ×** | {verdict(r <= 1.0)} |")
    return rows


def scaling_rows(size_name, series, matrix_products):
    """The table of one scaling series: per size, each form's time and the whole evaluation's
    with their roofline bounds, and the rate of the matrix products."""
    rows = ["| " + size_name + " | " + " | ".join(label for _, label in FORMS) +
            " | whole evaluation | products GFLOP/s (% of peak) |", "|---" * (len(FORMS) + 3) + "|"]
    for n in sorted(series["evaluation"]):
        cells = []
        for entity, _ in FORMS + [("evaluation", "")]:
            r = series[entity].get(n)
            cells.append(f"{fmt_time(r['time_ns'])} ({fmt_time(r['roofline_bound_ns'])})" if r else "")
        mp = matrix_products.get(n)
        cells.append(f"{mp['gflops']:.1f} ({100 * mp['fraction_of_peak']:.0f} %)" if mp else "")
        rows.append(f"| {n} | " + " | ".join(cells) + " |")
    return rows


def before_after_rows(s):
    """The sampling step of the earlier figures beside this run's, and whether the change is
    within the noise."""
    b = s.get("sampling_step_before")
    if not b:
        return []
    st, lim = s["sampling_step"], s["limits"]
    reps = st.get("repetition_times_ns") or [st["time_ns"]]
    spread = (f"median of {len(reps)} repetitions, {fmt_time(min(reps))} to {fmt_time(max(reps))}"
              if len(reps) > 1 else "one repetition")
    change = st["time_ns"] / b["time_ns"] - 1
    rows = ["", "### The sampling step before and after (10 electrons)", "",
            f"| | before: {b['label']} | after: this run |", "|---|---|---|",
            f"| sampling step | {fmt_time(b['time_ns'])} | {fmt_time(st['time_ns'])} ({spread}) |",
            f"| measured peak | {b['peak_gflops']:.1f} GFLOP/s | {lim['peak_gflops']:.1f} GFLOP/s |",
            f"| caches | {', '.join(b['caches'])} | {', '.join(s['machine']['caches'])} |", "",
            f"Change: {100 * change:+.1f} %, "
            + (f"within the noise ({100 * NOISE:.0f} %)." if abs(change) <= NOISE
               else f"beyond the noise ({100 * NOISE:.0f} %).")]
    same_machine = b["caches"] == s["machine"]["caches"] and abs(b["peak_gflops"] / lim["peak_gflops"] - 1) <= 0.1
    if not same_machine:
        rows[-1] += (" The two runs differ in their caches or measured peaks (another processor, or one busy "
                     "with other work), so the change is not that of the code alone.")
    return rows


def figures_markdown(s):
    m, lim = s["machine"], s["limits"]
    out = [f"Machine: {m['cpu']}, {m['cores']} cores reported, {m['mhz']} MHz; {', '.join(m['caches'])}. "
           f"One core used. Default build links {m['blas']}.", "",
           f"Measured limits (yardstick, same run): peak {lim['peak_gflops']:.1f} GFLOP/s (register loop of fused "
           f"multiply-adds on the widest vectors; {lim['peak_gflops_256_bits']:.1f} GFLOP/s on 256-bit vectors, the "
           f"width the library is compiled for), a {lim['large_dgemm_n']}³ dgemm {lim['large_dgemm_gflops']:.1f} GFLOP/s, triad "
           f"{lim['triad_gbytes_per_s']:.1f} GB/s.", "", "### Targets", ""]
    out += targets_table(s)
    out += before_after_rows(s)
    out += ["", "### The sampling step, build by build (10 electrons)", "",
            "| Build | Time | Operations | Bound at peak | Ratio |", "|---|---|---|---|---|"]
    for b in s["builds"]:
        ratio = b["time_ns"] / b["flop_bound_ns"] if b["flop_bound_ns"] > 0 else float("nan")
        out.append(f"| `{b['entity']}` | {fmt_time(b['time_ns'])} | {b['operations']:.0f} | "
                   f"{fmt_time(b['flop_bound_ns'])} | {ratio:.1f} |")
    st = s["sampling_step"]
    out.append(f"| **whole step** | **{fmt_time(st['time_ns'])}** | | **{fmt_time(st['flop_bound_ns'])}** | "
               f"**{st['ratio']:.1f}** |")
    out += ["", "### Scaling with the electrons: two nuclei of one type (roofline bound in brackets)", ""]
    out += scaling_rows("nelec", s["scaling"], s["matrix_products"])
    ns = s.get("nuclei_scaling")
    if ns:
        out += ["", f"### Scaling with the nuclei: {ns['nelec']} electrons around a chain of nuclei of two alternating "
                "types (roofline bound in brackets)", ""]
        out += scaling_rows("nnuc", ns, ns["matrix_products"])
    if "evaluator_memory" in s:
        out += evaluator_memory_markdown(s["evaluator_memory"])
    if "peak_memory" in s:
        out += ["", "### Peak memory of one evaluation", "",
                "| nelec | peak growth | entity arrays | ratio |", "|---|---|---|---|"]
        for n, pm in sorted(s["peak_memory"].items(), key=lambda kv: int(kv[0])):
            out.append(f"| {n} | {pm['peak_bytes'] / 2**20:.2f} MiB | {pm['entity_bytes'] / 2**20:.2f} MiB | "
                       f"{pm['ratio']:.2f} |")
    if s["blas"]:
        shapes = ["10,12,10", "40,12,10", "1000,12,1000", "4000,12,1000"]
        out += ["", "### BLAS libraries compared (each linked statically where Debian ships a static library)", "",
                "| Library | dgemm (10,12,10) | dgemm (40,12,10) | (1000,12,1000) | (4000,12,1000) | "
                "matrix-product build, 10 / 1000 electrons | `jastrow` / floor |", "|---|---|---|---|---|---|---|"]
        for vendor, label in VENDORS:
            e = s["blas"].get(vendor)
            if not e:
                continue
            d = e["dgemm"]
            cells = [fmt_time(d[shapes[0]]["time_ns"]) if shapes[0] in d else "",
                     fmt_time(d[shapes[1]]["time_ns"]) if shapes[1] in d else "",
                     f"{d[shapes[2]]['gflops']:.1f} GFLOP/s" if shapes[2] in d else "",
                     f"{d[shapes[3]]['gflops']:.1f} GFLOP/s" if shapes[3] in d else ""]
            fb = e["factor_een_blas_ns"]
            cells.append(" / ".join(fmt_time(fb[n]) for n in (10, 1000) if n in fb))
            cells.append(f"{e['end_to_end_ratio']:.2f} ({e['jastrow_us']:.0f} / {e['floor_us']:.0f} µs)"
                         if e["end_to_end_ratio"] else "")
            out.append(f"| {label} | " + " | ".join(cells) + " |")
    ex = s.get("exponentials")
    if ex:
        out += ["", "### Exponentials", "",
                f"The scalar exp takes {fmt_time(ex['scalar_ns'])} for {ex['values']:.0f} distances."]
        if "vector_ns" in ex:
            out[-1] += (f" The platform's 4-wide vector exponential takes {fmt_time(ex['vector_ns'])}, but "
                        f"{100 * ex['differing_fraction']:.0f} % of its results differ from the scalar ones, by up to "
                        f"{ex['largest_ulps']:.0f} units in the last place.")
    out += ["", "![time per evaluation against nelec and against nnuc](scaling.png)"]
    if "library" in s:
        out += library_markdown(s["library"], m["cores"])
    return "\n".join(out)


def plot(s, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    panels = [("nelec", "two nuclei of one type", s["scaling"])]
    if "nuclei_scaling" in s:
        panels.append(("nnuc", f"{s['nuclei_scaling']['nelec']} electrons, a chain of nuclei of two types",
                       s["nuclei_scaling"]))
    fig, axes = plt.subplots(1, len(panels), figsize=(7 * len(panels), 5), squeeze=False)
    for ax, (size_name, title, scaling) in zip(axes[0], panels):
        for (entity, label), colour in zip(FORMS + [("evaluation", "whole evaluation")], ["C0", "C1", "C2", "C3"]):
            series = scaling[entity]
            n = sorted(series)
            ax.loglog(n, [series[x]["time_ns"] * 1e-9 for x in n], "o-", color=colour, label=label)
            ax.loglog(n, [series[x]["roofline_bound_ns"] * 1e-9 for x in n], "--", color=colour, alpha=0.6,
                      label=label + " (roofline bound)")
        sizes = sorted(scaling["evaluation"])
        ax.set_xticks(sizes, [str(x) for x in sizes])
        ax.set_xticks([], minor=True)
        ax.set_xlabel(size_name)
        ax.set_ylabel("seconds per build")
        ax.set_title(title)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(fontsize=7)
    fig.suptitle("Three-body forms and the whole evaluation against their roofline bounds")
    fig.tight_layout()
    fig.savefig(path, dpi=120)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("results", type=pathlib.Path)
    parser.add_argument("--markdown", type=pathlib.Path, help="the page whose figure part is replaced")
    parser.add_argument("--no-plot", action="store_true")
    parser.add_argument("--before", type=pathlib.Path, help="an earlier summary.json, shown beside this run")
    parser.add_argument("--before-label", default="the earlier figures", help="what the earlier figures are")
    args = parser.parse_args()
    s = summarise(args.results, load(args.before) if args.before else None, args.before_label)
    with open(args.results / "summary.json", "w") as f:
        json.dump(s, f, indent=1)
    if not args.no_plot:
        plot(s, args.results / "scaling.png")
        if s["library"]["threads"]:
            plot_threads(s["library"], args.results / "threads.png")
        if "evaluator_memory" in s:
            plot_evaluator_memory(s["evaluator_memory"], args.results / "evaluator-memory.png")
    text = figures_markdown(s)
    if args.markdown:
        page = args.markdown.read_text()
        if BEGIN not in page or END not in page:
            sys.exit(f"{args.markdown}: the figure markers are missing")
        head, rest = page.split(BEGIN, 1)
        _, tail = rest.split(END, 1)
        args.markdown.write_text(head + BEGIN + "\n" + text + "\n" + END + tail)
    else:
        print(text)


if __name__ == "__main__":
    main()
