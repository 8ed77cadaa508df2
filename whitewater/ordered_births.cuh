// The ordered hand-out of births shared by the three emitters. A thread takes a run of consecutive liquid
// particles through three launches: Choose finds which of them emit and how many births each wants; after a
// scan of the runs' emitting counts, Budget keeps the births of the particles whose event (their place among
// all emitting particles, in particle order) is within the step's budget; after a scan of those births,
// Birth writes them into consecutive free-list entries from the run's start. So the budget, the free slots
// and every slot a birth takes follow particle order, never the order threads ran in.
#pragma once

#include "whitewater/emission_params.h"
#include "whitewater/slot_claim.cuh"
#include "whitewater/slot_runs.cuh"

namespace FluidCuda::whitewater {

// Liquid particles a lane-shaped thread of an emitter takes (at most 32, the bits of a run's chosen mask); on
// a card, one.
constexpr int kParticlesPerEmitThread = 16;

// planOf(i, firstLook) -> a plan with `chosen` and births(); bear(plan, births) writes the plan's births.
// Only the Choose launch looks first: a plan's side effects (the spray measure, foam map deposits) happen
// once, and the later launches recompute the same plan from the same inputs.
template <int Run, class PlanOf, class Bear>
__device__ __forceinline__ void emitInOrder(const EmitParams& e, PlanOf planOf, Bear bear) {
    const long long run = threadIndex();
    static_assert(Run >= 1 && Run <= 32, "a run's chosen particles are the bits of one word");
    if (run >= runsFor(e.live, Run)) return;
    const long long first = run * Run;
    const long long end = runEnd(first, e.live, Run);
    const EmitRunArrays& r = e.runs;
    if (e.phase == EmitPhase::Choose) {
        std::uint32_t chosen = 0;
        std::int32_t events = 0, births = 0;
        for (long long i = first; i < end; ++i) {
            const auto plan = planOf(i, true);
            if (!plan.chosen) continue;
            chosen |= 1u << (i - first);
            ++events;
            births += plan.births();
        }
        r.events[run] = events;
        r.chosen[run] = static_cast<std::int32_t>(chosen);
        r.births[run] = births;
        return;
    }
    const long long firstEvent = r.eventStarts[run];
    if (e.phase == EmitPhase::Budget && firstEvent + r.events[run] <= e.budget) return;
    if (e.phase == EmitPhase::Birth && r.births[run] == 0) return;
    Births births{e.pool, e.phase == EmitPhase::Birth ? e.pool.scan->claimCursor + r.birthStarts[run] : 0};
    long long event = firstEvent;
    const std::uint32_t chosen = static_cast<std::uint32_t>(r.chosen[run]);
    for (long long i = first; i < end && event < e.budget; ++i) {
        if (!(chosen & (1u << (i - first)))) continue;
        ++event;
        const auto plan = planOf(i, false);
        const long long next = births.next + plan.births();
        if (e.phase == EmitPhase::Birth) bear(plan, births);
        births.next = next;
    }
    // The run the budget ends in keeps the births of its particles within it.
    if (e.phase == EmitPhase::Budget) r.births[run] = static_cast<std::int32_t>(births.next);
}

} // namespace FluidCuda::whitewater
