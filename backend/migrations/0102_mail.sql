-- Delivery bookkeeping of the outbox: how often a mail was tried and when it
-- may be tried again (the delay doubles after each failure).
ALTER TABLE public.mail_outbox
  ADD COLUMN attempts integer NOT NULL DEFAULT 0,
  ADD COLUMN next_attempt_at timestamptz NOT NULL DEFAULT now();
CREATE INDEX mail_outbox_due_idx ON public.mail_outbox (next_attempt_at) WHERE sent_at IS NULL;
