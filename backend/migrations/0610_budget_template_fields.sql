-- Budget templates hold reusable line items per category, applied to a scenario at cost 0.
ALTER TABLE public.budget_templates
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS currency text,
  ADD COLUMN IF NOT EXISTS includes_vat boolean,
  ADD COLUMN IF NOT EXISTS template_data jsonb;
