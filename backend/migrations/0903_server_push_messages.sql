-- Push messages the server sends on its own behalf (a promoter's answer
-- reaching the tour's editors) have no sending user.
ALTER TABLE public.push_messages ALTER COLUMN sender_user_id DROP NOT NULL;
