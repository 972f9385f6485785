/*
 * Tracks one wait from start through repeated polls until an outcome other than waiting is
 * latched.
 */
#include "core/techniques/OcpWait.h"

namespace ovalis::techniques {

void OcpWait::start(Clock::time_point now, bool posted)
{
    m_start = now;
    m_started = true;
    m_outcome = posted ? Outcome::Waiting : Outcome::NotPosted;
}

OcpWait::Outcome OcpWait::poll(Clock::time_point now, std::int32_t slotAction, bool failed)
{
    if (m_outcome != Outcome::Waiting)
        return m_outcome;
    // The slot is tested before the clock, so an answer found after the limit still counts.
    if (slotAction != MeasureAction)
        m_outcome = failed ? Outcome::Failed : Outcome::Answered;
    else if (now - m_start >= TimeLimit)
        m_outcome = Outcome::TimedOut;
    return m_outcome;
}

} // namespace ovalis::techniques
