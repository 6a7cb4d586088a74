-- The hand-written policies: the tables declared `by_hand` in
-- tourvane_internal.access_rules (still checked against their declaration by
-- the access matrix test) and stored objects. Each table's policies are
-- dropped and written again here, in their final form (row-independent terms
-- first, kept answers read inline), with the helpers of 10–30.
--
-- Applied after the migrations whenever its text changed (see 10_caller.sql).

-- ---------------------------------------------------------------- accommodation_line_items
SELECT tourvane_internal.drop_policies('accommodation_line_items');
CREATE POLICY accommodation_line_items_delete ON public.accommodation_line_items FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY accommodation_line_items_insert ON public.accommodation_line_items FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY accommodation_line_items_read ON public.accommodation_line_items FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY accommodation_line_items_update ON public.accommodation_line_items FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- actual_adjustments
SELECT tourvane_internal.drop_policies('actual_adjustments');
CREATE POLICY actual_adjustments_delete ON public.actual_adjustments FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY actual_adjustments_insert ON public.actual_adjustments FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY actual_adjustments_read ON public.actual_adjustments FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY actual_adjustments_update ON public.actual_adjustments FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- artist_bank_details
SELECT tourvane_internal.drop_policies('artist_bank_details');
CREATE POLICY artist_bank_details_manage ON public.artist_bank_details FOR ALL TO authenticated
  USING ((artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at)))
  WITH CHECK ((artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at)));

-- ---------------------------------------------------------------- artist_members
SELECT tourvane_internal.drop_policies('artist_members');
CREATE POLICY artist_members_delete ON public.artist_members FOR DELETE TO authenticated
  USING (((artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at)) OR (user_id = ( SELECT tourvane.my_id() AS my_id))));
CREATE POLICY artist_members_insert ON public.artist_members FOR INSERT TO authenticated
  WITH CHECK ((artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at)));
CREATE POLICY artist_members_read ON public.artist_members FOR SELECT TO authenticated
  USING (((artist_id IN ( SELECT tourvane.artist_ids_at(1) AS artist_ids_at)) OR (user_id = ( SELECT tourvane.my_id() AS my_id)) OR (lower(invited_email) = ( SELECT tourvane.my_email() AS my_email))));
CREATE POLICY artist_members_update ON public.artist_members FOR UPDATE TO authenticated
  USING (((artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at)) OR ((user_id IS NULL) AND (lower(invited_email) = ( SELECT tourvane.my_email() AS my_email)))))
  WITH CHECK (((artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at)) OR (user_id = ( SELECT tourvane.my_id() AS my_id))));

-- ---------------------------------------------------------------- artists
SELECT tourvane_internal.drop_policies('artists');
CREATE POLICY artists_delete ON public.artists FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (lower(owner_email) = ( SELECT tourvane.my_email() AS my_email))));
CREATE POLICY artists_insert ON public.artists FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (lower(owner_email) = ( SELECT tourvane.my_email() AS my_email))));
CREATE POLICY artists_read ON public.artists FOR SELECT TO authenticated
  USING (((lower(owner_email) = ( SELECT tourvane.my_email() AS my_email)) OR (id IN ( SELECT tourvane.artist_ids_at(1) AS artist_ids_at))));
CREATE POLICY artists_update ON public.artists FOR UPDATE TO authenticated
  USING ((id IN ( SELECT tourvane.artist_ids_at(3) AS artist_ids_at)))
  WITH CHECK ((id IN ( SELECT tourvane.artist_ids_at(3) AS artist_ids_at)));

-- ---------------------------------------------------------------- budget_allocations
SELECT tourvane_internal.drop_policies('budget_allocations');
CREATE POLICY budget_allocations_delete ON public.budget_allocations FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budget_allocations_insert ON public.budget_allocations FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budget_allocations_read ON public.budget_allocations FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budget_allocations_update ON public.budget_allocations FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- budget_items
SELECT tourvane_internal.drop_policies('budget_items');
CREATE POLICY budget_items_delete ON public.budget_items FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budget_items_insert ON public.budget_items FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budget_items_read ON public.budget_items FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budget_items_update ON public.budget_items FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- budget_notes
SELECT tourvane_internal.drop_policies('budget_notes');
CREATE POLICY budget_notes_delete ON public.budget_notes FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budget_notes_insert ON public.budget_notes FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(2) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budget_notes_read ON public.budget_notes FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budget_notes_update ON public.budget_notes FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(2) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(2) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- budget_snapshots
SELECT tourvane_internal.drop_policies('budget_snapshots');
CREATE POLICY budget_snapshots_delete ON public.budget_snapshots FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budget_snapshots_read ON public.budget_snapshots FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- budgets
SELECT tourvane_internal.drop_policies('budgets');
CREATE POLICY budgets_delete ON public.budgets FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budgets_insert ON public.budgets FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budgets_read ON public.budgets FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY budgets_update ON public.budgets FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- bus_expense_items
SELECT tourvane_internal.drop_policies('bus_expense_items');
CREATE POLICY bus_expense_items_delete ON public.bus_expense_items FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY bus_expense_items_insert ON public.bus_expense_items FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY bus_expense_items_read ON public.bus_expense_items FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY bus_expense_items_update ON public.bus_expense_items FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- cash_entries
SELECT tourvane_internal.drop_policies('cash_entries');
CREATE POLICY cash_entries_delete ON public.cash_entries FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))));
CREATE POLICY cash_entries_insert ON public.cash_entries FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))));
CREATE POLICY cash_entries_read ON public.cash_entries FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))));
CREATE POLICY cash_entries_update ON public.cash_entries FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))));

-- ---------------------------------------------------------------- custom_budget_categories
SELECT tourvane_internal.drop_policies('custom_budget_categories');
CREATE POLICY custom_budget_categories_delete ON public.custom_budget_categories FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY custom_budget_categories_insert ON public.custom_budget_categories FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY custom_budget_categories_read ON public.custom_budget_categories FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY custom_budget_categories_update ON public.custom_budget_categories FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- expenses
SELECT tourvane_internal.drop_policies('expenses');
CREATE POLICY expenses_delete ON public.expenses FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY expenses_insert ON public.expenses FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY expenses_read ON public.expenses FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY expenses_update ON public.expenses FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- funding_sources
SELECT tourvane_internal.drop_policies('funding_sources');
CREATE POLICY funding_sources_delete ON public.funding_sources FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (budget_id IS NOT NULL) THEN (budget_id IN ( SELECT tourvane.money_budget_ids_at(3) AS money_budget_ids_at))
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY funding_sources_insert ON public.funding_sources FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (budget_id IS NOT NULL) THEN (budget_id IN ( SELECT tourvane.money_budget_ids_at(3) AS money_budget_ids_at))
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY funding_sources_read ON public.funding_sources FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (budget_id IS NOT NULL) THEN (budget_id IN ( SELECT tourvane.money_budget_ids_at(1) AS money_budget_ids_at))
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY funding_sources_update ON public.funding_sources FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (budget_id IS NOT NULL) THEN (budget_id IN ( SELECT tourvane.money_budget_ids_at(3) AS money_budget_ids_at))
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (budget_id IS NOT NULL) THEN (budget_id IN ( SELECT tourvane.money_budget_ids_at(3) AS money_budget_ids_at))
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- income
SELECT tourvane_internal.drop_policies('income');
CREATE POLICY income_delete ON public.income FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY income_insert ON public.income FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY income_read ON public.income FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY income_update ON public.income FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- invitations
SELECT tourvane_internal.drop_policies('invitations');
CREATE POLICY invitations_delete ON public.invitations FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (team_id IS NULL) THEN
    CASE
        WHEN (artist_id IS NOT NULL) THEN (artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at))
        WHEN (tourvane.artist_key(artist_name) IS NOT NULL) THEN (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(4) AS artist_keys_at))
        ELSE false
    END
    ELSE tourvane.owns_team(team_id)
END));
CREATE POLICY invitations_insert ON public.invitations FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (
CASE
    WHEN (team_id IS NULL) THEN ((artist_id IS NOT NULL) OR (tourvane.artist_key(artist_name) IS NOT NULL))
    ELSE tourvane.owns_team(team_id)
END AND tourvane_internal.invitation_artist_managed(artist_id, artist_name))));
CREATE POLICY invitations_read ON public.invitations FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.owns_team(team_id) OR
CASE
    WHEN (artist_id IS NOT NULL) THEN (artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at))
    WHEN (tourvane.artist_key(artist_name) IS NOT NULL) THEN (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(4) AS artist_keys_at))
    ELSE false
END OR tourvane.is_my_address(invited_email)));
CREATE POLICY invitations_update ON public.invitations FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (team_id IS NULL) THEN
    CASE
        WHEN (artist_id IS NOT NULL) THEN (artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at))
        WHEN (tourvane.artist_key(artist_name) IS NOT NULL) THEN (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(4) AS artist_keys_at))
        ELSE false
    END
    ELSE tourvane.owns_team(team_id)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (
CASE
    WHEN (team_id IS NULL) THEN ((artist_id IS NOT NULL) OR (tourvane.artist_key(artist_name) IS NOT NULL))
    ELSE tourvane.owns_team(team_id)
END AND tourvane_internal.invitation_artist_managed(artist_id, artist_name))));

-- ---------------------------------------------------------------- manual_actuals
SELECT tourvane_internal.drop_policies('manual_actuals');
CREATE POLICY manual_actuals_delete ON public.manual_actuals FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY manual_actuals_insert ON public.manual_actuals FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY manual_actuals_read ON public.manual_actuals FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY manual_actuals_update ON public.manual_actuals FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- messages
SELECT tourvane_internal.drop_policies('messages');
CREATE POLICY messages_delete ON public.messages FOR DELETE TO authenticated
  USING ((((recipient_email IS DISTINCT FROM 'admin'::text) AND tourvane.is_my_address(recipient_email)) OR ((recipient_email = 'admin'::text) AND ( SELECT tourvane.is_support_admin() AS is_support_admin))));
CREATE POLICY messages_insert ON public.messages FOR INSERT TO authenticated
  WITH CHECK (((tour_id IS NULL) OR COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))));
CREATE POLICY messages_read ON public.messages FOR SELECT TO authenticated
  USING ((tourvane.is_my_address(sender_email) OR ((recipient_email IS DISTINCT FROM 'admin'::text) AND tourvane.is_my_address(recipient_email)) OR ((recipient_email = 'admin'::text) AND ( SELECT tourvane.is_support_admin() AS is_support_admin))));
CREATE POLICY messages_update ON public.messages FOR UPDATE TO authenticated
  USING ((((recipient_email IS DISTINCT FROM 'admin'::text) AND tourvane.is_my_address(recipient_email)) OR ((recipient_email = 'admin'::text) AND ( SELECT tourvane.is_support_admin() AS is_support_admin))))
  WITH CHECK ((((recipient_email IS DISTINCT FROM 'admin'::text) AND tourvane.is_my_address(recipient_email)) OR ((recipient_email = 'admin'::text) AND ( SELECT tourvane.is_support_admin() AS is_support_admin))));

-- ---------------------------------------------------------------- organisation_members
SELECT tourvane_internal.drop_policies('organisation_members');
CREATE POLICY organisation_members_read ON public.organisation_members FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (user_id = ( SELECT tourvane.my_id() AS my_id)) OR (organisation_id IN ( SELECT tourvane.my_organisation_ids(true) AS my_organisation_ids))));
CREATE POLICY organisation_members_write ON public.organisation_members FOR ALL TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (organisation_id IN ( SELECT tourvane.my_organisation_ids(true) AS my_organisation_ids))))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (organisation_id IN ( SELECT tourvane.my_organisation_ids(true) AS my_organisation_ids))));

-- ---------------------------------------------------------------- organisations
SELECT tourvane_internal.drop_policies('organisations');
CREATE POLICY organisations_read ON public.organisations FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (id IN ( SELECT tourvane.my_organisation_ids(false) AS my_organisation_ids)) OR (created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))));
CREATE POLICY organisations_write ON public.organisations FOR ALL TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (id IN ( SELECT tourvane.my_organisation_ids(true) AS my_organisation_ids)) OR (created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (id IN ( SELECT tourvane.my_organisation_ids(true) AS my_organisation_ids)) OR (created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))));

-- ---------------------------------------------------------------- profiles
SELECT tourvane_internal.drop_policies('profiles');
CREATE POLICY profiles_delete ON public.profiles FOR DELETE TO authenticated
  USING (( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)));
CREATE POLICY profiles_insert ON public.profiles FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (id = ( SELECT tourvane.my_id() AS my_id))));
CREATE POLICY profiles_manage_others ON public.profiles FOR UPDATE TO authenticated
  USING (((id IS DISTINCT FROM ( SELECT tourvane.my_id() AS my_id)) AND ( SELECT tourvane.is_privileged() AS is_privileged)))
  WITH CHECK (((id IS DISTINCT FROM ( SELECT tourvane.my_id() AS my_id)) AND ( SELECT tourvane.is_privileged() AS is_privileged)));
CREATE POLICY profiles_read ON public.profiles FOR SELECT TO authenticated
  USING ((( SELECT tourvane.is_privileged() AS is_privileged) OR (id = ( SELECT tourvane.my_id() AS my_id)) OR (id IN ( SELECT tourvane.colleague_ids() AS colleague_ids))));
CREATE POLICY profiles_update ON public.profiles FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (id = ( SELECT tourvane.my_id() AS my_id))))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (id = ( SELECT tourvane.my_id() AS my_id))));

-- ---------------------------------------------------------------- push_messages
SELECT tourvane_internal.drop_policies('push_messages');
CREATE POLICY push_messages_read ON public.push_messages FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (sender_user_id = ( SELECT tourvane.my_id() AS my_id))));

-- ---------------------------------------------------------------- rider_packs
SELECT tourvane_internal.drop_policies('rider_packs');
CREATE POLICY rider_packs_delete ON public.rider_packs FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR ( SELECT tourvane.is_platform_admin() AS is_platform_admin) OR
CASE
    WHEN (artist_id IS NOT NULL) THEN (artist_id IN ( SELECT tourvane.artist_ids_at(3) AS artist_ids_at))
    WHEN (tourvane.artist_key(artist_name) IS NOT NULL) THEN (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(3) AS artist_keys_at))
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE COALESCE(((created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))), false)
END));
CREATE POLICY rider_packs_insert ON public.rider_packs FOR INSERT TO authenticated
  WITH CHECK (((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR ( SELECT tourvane.is_platform_admin() AS is_platform_admin) OR
CASE
    WHEN (artist_id IS NOT NULL) THEN (artist_id IN ( SELECT tourvane.artist_ids_at(3) AS artist_ids_at))
    WHEN (tourvane.artist_key(artist_name) IS NOT NULL) THEN (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(3) AS artist_keys_at))
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE COALESCE(((created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))), false)
END) AND (((artist_id IS NULL) OR (artist_id IN ( SELECT tourvane.artist_ids_at(1) AS artist_ids_at))) AND ((tourvane.artist_key(artist_name) IS NULL) OR (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(1) AS artist_keys_at))) AND ((tour_id IS NULL) OR COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))))));
CREATE POLICY rider_packs_read ON public.rider_packs FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (artist_id IS NOT NULL) THEN (artist_id IN ( SELECT tourvane.artist_ids_at(1) AS artist_ids_at))
    WHEN (tourvane.artist_key(artist_name) IS NOT NULL) THEN (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(1) AS artist_keys_at))
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE COALESCE(((created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))), false)
END));
CREATE POLICY rider_packs_update ON public.rider_packs FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR ( SELECT tourvane.is_platform_admin() AS is_platform_admin) OR
CASE
    WHEN (artist_id IS NOT NULL) THEN (artist_id IN ( SELECT tourvane.artist_ids_at(3) AS artist_ids_at))
    WHEN (tourvane.artist_key(artist_name) IS NOT NULL) THEN (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(3) AS artist_keys_at))
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE COALESCE(((created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))), false)
END))
  WITH CHECK (((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR ( SELECT tourvane.is_platform_admin() AS is_platform_admin) OR
CASE
    WHEN (artist_id IS NOT NULL) THEN (artist_id IN ( SELECT tourvane.artist_ids_at(3) AS artist_ids_at))
    WHEN (tourvane.artist_key(artist_name) IS NOT NULL) THEN (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(3) AS artist_keys_at))
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE COALESCE(((created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))), false)
END) AND (((artist_id IS NULL) OR (artist_id IN ( SELECT tourvane.artist_ids_at(1) AS artist_ids_at))) AND ((tourvane.artist_key(artist_name) IS NULL) OR (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(1) AS artist_keys_at))) AND ((tour_id IS NULL) OR COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))))));

-- ---------------------------------------------------------------- salary_line_items
SELECT tourvane_internal.drop_policies('salary_line_items');
CREATE POLICY salary_line_items_delete ON public.salary_line_items FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY salary_line_items_insert ON public.salary_line_items FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY salary_line_items_read ON public.salary_line_items FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));
CREATE POLICY salary_line_items_update ON public.salary_line_items FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR
CASE
    WHEN (tour_id IS NOT NULL) THEN COALESCE((tour_id = ANY (( SELECT r.r
       FROM tourvane.kept_money_tour_ids(3) r(r))::text[])), tourvane.tour_exists(tour_id))
    ELSE tourvane.is_me(created_by)
END));

-- ---------------------------------------------------------------- team_members
SELECT tourvane_internal.drop_policies('team_members');
CREATE POLICY team_members_delete ON public.team_members FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.owns_team(team_id) OR tourvane.is_me(COALESCE(user_id, created_by))));
CREATE POLICY team_members_insert ON public.team_members FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.owns_team(team_id)));
CREATE POLICY team_members_read ON public.team_members FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.owns_team(team_id) OR tourvane.is_me(COALESCE(user_id, created_by))));
CREATE POLICY team_members_update ON public.team_members FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.owns_team(team_id)))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.owns_team(team_id)));

-- ---------------------------------------------------------------- teams
SELECT tourvane_internal.drop_policies('teams');
CREATE POLICY teams_delete ON public.teams FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.is_me(COALESCE(owner_user_id, created_by))));
CREATE POLICY teams_insert ON public.teams FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.is_me(COALESCE(owner_user_id, created_by))));
CREATE POLICY teams_read ON public.teams FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.is_me(COALESCE(owner_user_id, created_by)) OR tourvane.invited_to_team(id)));
CREATE POLICY teams_update ON public.teams FOR UPDATE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.is_me(COALESCE(owner_user_id, created_by))))
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR tourvane.is_me(COALESCE(owner_user_id, created_by))));

-- ---------------------------------------------------------------- tour_members
SELECT tourvane_internal.drop_policies('tour_members');
CREATE POLICY tour_members_delete ON public.tour_members FOR DELETE TO authenticated
  USING ((COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_tour_ids(4) r(r))::text[])), tourvane.tour_exists(tour_id)) OR (user_id = ( SELECT tourvane.my_id() AS my_id))));
CREATE POLICY tour_members_insert ON public.tour_members FOR INSERT TO authenticated
  WITH CHECK (COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_tour_ids(4) r(r))::text[])), tourvane.tour_exists(tour_id)));
CREATE POLICY tour_members_read ON public.tour_members FOR SELECT TO authenticated
  USING ((COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_tour_ids(1) r(r))::text[])), tourvane.tour_exists(tour_id)) OR (user_id = ( SELECT tourvane.my_id() AS my_id)) OR (lower(invited_email) = ( SELECT tourvane.my_email() AS my_email))));
CREATE POLICY tour_members_update ON public.tour_members FOR UPDATE TO authenticated
  USING ((COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_tour_ids(4) r(r))::text[])), tourvane.tour_exists(tour_id)) OR ((user_id IS NULL) AND (lower(invited_email) = ( SELECT tourvane.my_email() AS my_email)))))
  WITH CHECK ((COALESCE((tour_id = ANY (( SELECT r.r
   FROM tourvane.kept_tour_ids(4) r(r))::text[])), tourvane.tour_exists(tour_id)) OR (user_id = ( SELECT tourvane.my_id() AS my_id))));

-- ---------------------------------------------------------------- tours
SELECT tourvane_internal.drop_policies('tours');
CREATE POLICY tours_delete ON public.tours FOR DELETE TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR ( SELECT tourvane.is_platform_admin() AS is_platform_admin) OR
CASE
    WHEN (artist_id IS NOT NULL) THEN (artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at))
    WHEN (tourvane.artist_key(artist_name) IS NOT NULL) THEN false
    ELSE COALESCE(((created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))), false)
END));
CREATE POLICY tours_insert ON public.tours FOR INSERT TO authenticated
  WITH CHECK ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR ( SELECT tourvane.is_platform_admin() AS is_platform_admin) OR (((artist_id IS NOT NULL) OR (tourvane.artist_key(artist_name) IS NOT NULL)) AND ((artist_id IS NULL) OR (artist_id IN ( SELECT tourvane.artist_ids_at(4) AS artist_ids_at)) OR (NOT tourvane.artist_exists(artist_id))) AND ((tourvane.artist_key(artist_name) IS NULL) OR (tourvane.artist_key(artist_name) IN ( SELECT tourvane.artist_keys_at(4) AS artist_keys_at)))) OR ((artist_id IS NULL) AND (tourvane.artist_key(artist_name) IS NULL) AND COALESCE(((created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))), false))));
CREATE POLICY tours_read ON public.tours FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (id IN ( SELECT tourvane.tour_ids_at(1) AS tour_ids_at)) OR
CASE
    WHEN (artist_id IS NOT NULL) THEN (artist_id IN ( SELECT tourvane.artist_ids_at(1) AS artist_ids_at))
    WHEN (tourvane.artist_key(artist_name) IS NOT NULL) THEN false
    ELSE COALESCE(((created_by = ( SELECT tourvane.my_id() AS my_id)) OR (lower(created_by) = ( SELECT tourvane.my_email() AS my_email))), false)
END));
CREATE POLICY tours_update ON public.tours FOR UPDATE TO authenticated
  USING ((id IN ( SELECT tourvane.tour_ids_at(3) AS tour_ids_at)))
  WITH CHECK ((id IN ( SELECT tourvane.tour_ids_at(3) AS tour_ids_at)));
CREATE POLICY tours_update_merch ON public.tours FOR UPDATE TO authenticated
  USING ((id IN ( SELECT tourvane.merch_tour_ids() AS merch_tour_ids)))
  WITH CHECK ((id IN ( SELECT tourvane.merch_tour_ids() AS merch_tour_ids)));

-- ---------------------------------------------------------------- user_roles
SELECT tourvane_internal.drop_policies('user_roles');
CREATE POLICY user_roles_read ON public.user_roles FOR SELECT TO authenticated
  USING ((( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)) OR (lower(email) = ( SELECT tourvane.my_email() AS my_email))));
CREATE POLICY user_roles_write ON public.user_roles FOR ALL TO authenticated
  USING (( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)))
  WITH CHECK (( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)));

-- ---------------------------------------------------------------- venues
SELECT tourvane_internal.drop_policies('venues');
CREATE POLICY venues_insert ON public.venues FOR INSERT TO authenticated
  WITH CHECK (true);
CREATE POLICY venues_read ON public.venues FOR SELECT TO anon, authenticated
  USING (true);

-- ---------------------------------------------------------------- storage.buckets
DROP POLICY IF EXISTS buckets_readable ON storage.buckets;
CREATE POLICY buckets_readable ON storage.buckets FOR SELECT TO public
  USING (true);

-- ---------------------------------------------------------------- storage.objects
DROP POLICY IF EXISTS objects_folder_delete ON storage.objects;
CREATE POLICY objects_folder_delete ON storage.objects AS RESTRICTIVE FOR DELETE TO authenticated
  USING (storage.may_write_folder(bucket_id, name));
DROP POLICY IF EXISTS objects_folder_editor_delete ON storage.objects;
CREATE POLICY objects_folder_editor_delete ON storage.objects FOR DELETE TO authenticated
  USING (storage.reaches_folder(storage.object_folder(bucket_id, name), 3));
DROP POLICY IF EXISTS objects_folder_editor_update ON storage.objects;
CREATE POLICY objects_folder_editor_update ON storage.objects FOR UPDATE TO authenticated
  USING (storage.reaches_folder(storage.object_folder(bucket_id, name), 3))
  WITH CHECK (storage.reaches_folder(storage.object_folder(bucket_id, name), 3));
DROP POLICY IF EXISTS objects_folder_insert ON storage.objects;
CREATE POLICY objects_folder_insert ON storage.objects AS RESTRICTIVE FOR INSERT TO authenticated
  WITH CHECK (storage.may_write_folder(bucket_id, name));
DROP POLICY IF EXISTS objects_folder_read ON storage.objects;
CREATE POLICY objects_folder_read ON storage.objects FOR SELECT TO authenticated
  USING (storage.reaches_folder(storage.object_folder(bucket_id, name), 1));
DROP POLICY IF EXISTS objects_folder_update ON storage.objects;
CREATE POLICY objects_folder_update ON storage.objects AS RESTRICTIVE FOR UPDATE TO authenticated
  USING (storage.may_write_folder(bucket_id, name))
  WITH CHECK (storage.may_write_folder(bucket_id, name));
DROP POLICY IF EXISTS objects_owner_delete ON storage.objects;
CREATE POLICY objects_owner_delete ON storage.objects FOR DELETE TO authenticated
  USING ((owner = (auth.uid())::text));
DROP POLICY IF EXISTS objects_owner_insert ON storage.objects;
CREATE POLICY objects_owner_insert ON storage.objects FOR INSERT TO authenticated
  WITH CHECK (((owner = (auth.uid())::text) AND (bucket_id = ANY (ARRAY['uploads'::text, 'attachments'::text, 'venue-specs'::text]))));
DROP POLICY IF EXISTS objects_owner_read ON storage.objects;
CREATE POLICY objects_owner_read ON storage.objects FOR SELECT TO authenticated
  USING ((owner = (auth.uid())::text));
DROP POLICY IF EXISTS objects_owner_update ON storage.objects;
CREATE POLICY objects_owner_update ON storage.objects FOR UPDATE TO authenticated
  USING ((owner = (auth.uid())::text))
  WITH CHECK ((owner = (auth.uid())::text));
DROP POLICY IF EXISTS objects_public_read ON storage.objects;
CREATE POLICY objects_public_read ON storage.objects FOR SELECT TO public
  USING (storage.bucket_is_public(bucket_id));
DROP POLICY IF EXISTS objects_referenced_read ON storage.objects;
CREATE POLICY objects_referenced_read ON storage.objects FOR SELECT TO authenticated
  USING (((EXISTS ( SELECT 1
   FROM artists r
  WHERE (storage.referenced_object(r.logo_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM expenses r
  WHERE (storage.referenced_object(r.receipt_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM income r
  WHERE (storage.referenced_object(r.settlement_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM merch_cash_receipts r
  WHERE (storage.referenced_object(r.issuer_signature_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM merch_cash_receipts r
  WHERE (storage.referenced_object(r.recipient_signature_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM merch_items r
  WHERE (storage.referenced_object(r.image_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM merch_sales_uploads r
  WHERE (storage.referenced_object(r.file_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM rider_attachments r
  WHERE (storage.referenced_object(r.file_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM rider_hospitality r
  WHERE (storage.referenced_object(r.catering_pdf_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM rider_packs r
  WHERE (storage.referenced_object(r.pdf_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM rider_stage_plots r
  WHERE (storage.referenced_object(r.image_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM rider_stage_plots r
  WHERE (storage.referenced_object(r.thumbnail_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM tourvane_attachments r
  WHERE (storage.referenced_object(r.file_url) = ((objects.bucket_id || '/'::text) || objects.name)))) OR (EXISTS ( SELECT 1
   FROM tourvane_travel_info r
  WHERE (storage.referenced_object(r.file_url) = ((objects.bucket_id || '/'::text) || objects.name))))));
DROP POLICY IF EXISTS objects_super_admin ON storage.objects;
CREATE POLICY objects_super_admin ON storage.objects FOR ALL TO authenticated
  USING (( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)))
  WITH CHECK (( SELECT k.k
   FROM tourvane.kept_super_admin() k(k)));
DROP POLICY IF EXISTS objects_venue_specs_insert ON storage.objects;
CREATE POLICY objects_venue_specs_insert ON storage.objects AS RESTRICTIVE FOR INSERT TO authenticated
  WITH CHECK (((bucket_id <> 'venue-specs'::text) OR storage.venue_spec_allowed(name, content_type)));
DROP POLICY IF EXISTS objects_venue_specs_update ON storage.objects;
CREATE POLICY objects_venue_specs_update ON storage.objects AS RESTRICTIVE FOR UPDATE TO authenticated
  USING (true)
  WITH CHECK (((bucket_id <> 'venue-specs'::text) OR storage.venue_spec_allowed(name, content_type)));
