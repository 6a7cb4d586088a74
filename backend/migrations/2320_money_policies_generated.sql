-- The money tables' policies are written by the generator from their
-- declarations (`money:<level>`: the tour's level together with the money
-- module test) instead of by hand. A row of a table reached through its
-- budget (a funding source naming a scenario) reaches its tour through that
-- budget; the declaration says so.
ALTER TABLE tourvane_internal.access_rules ADD COLUMN reached_through_budget boolean NOT NULL DEFAULT false;
UPDATE tourvane_internal.access_rules SET reached_through_budget = true WHERE table_name = 'funding_sources';
UPDATE tourvane_internal.access_rules SET written = 'generated'
 WHERE written = 'by_hand' AND read_rule ~ '(^|\s)money:';

-- Its form with a third argument (creator rows) is current.
DROP FUNCTION IF EXISTS tourvane_internal.money_condition(integer, boolean);
